#include "WindowPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tarnwick {
namespace {

// The frame around the window's client area; none before it is framed.
QMargins frameOf(const QWidget& window) {
    QRect outer = window.frameGeometry();
    QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The first place of a window shown over its anchor.
constexpr int Cascade = 32;
// How often and how long the frame is looked for after a show.
constexpr int WatchIntervalMs = 50;
constexpr int WatchTicks = 40;

} // namespace

WindowPlacement::WindowPlacement(QWidget& window, QWidget* anchor, std::optional<QSize> outerSize)
    : QObject(&window), window_(window), anchor_(anchor), outerSize_(outerSize) {
    window_.installEventFilter(this);
    frameWatch_.setInterval(WatchIntervalMs);
    connect(&frameWatch_, &QTimer::timeout, this, [this] {
        checkFramed();
        if (framed_ || ++watchTicks_ >= WatchTicks)
            frameWatch_.stop();
    });
}

void WindowPlacement::checkFramed() {
    if (framed_ || !window_.isVisible() || frameOf(window_).isNull())
        return;
    framed_ = true;
    if (outerSize_)
        window_.resize(outerSize_->shrunkBy(frameOf(window_)));
    keepOnScreen();
}

void WindowPlacement::keepOnScreen() {
    const QWidget* anchor = anchor_ ? anchor_.data() : &window_;
    // A window of its own that nobody has placed yet is placed by the
    // window system; once framed it is moved only if that left it off screen.
    if (anchor == &window_ && !framed_ && !window_.testAttribute(Qt::WA_Moved))
        return;
    QScreen* screen = anchor->screen();
    if (!screen)
        return;
    QRect area = screen->availableGeometry();
    // Before the window is framed, its frame will be like the anchor's.
    QMargins frame = framed_ || anchor == &window_ ? frameOf(window_) : frameOf(*anchor);
    QSize outer = window_.size().grownBy(frame);
    QPoint at = window_.pos();
    if (!window_.testAttribute(Qt::WA_Moved) && anchor != &window_)
        at = anchor->frameGeometry().topLeft() + QPoint(Cascade, Cascade);
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
    if (at != window_.pos() || !window_.testAttribute(Qt::WA_Moved))
        window_.move(at);
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        keepOnScreen();
        checkFramed(); // a platform may know the frame at once
        if (!framed_) {
            watchTicks_ = 0;
            frameWatch_.start();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        checkFramed();
        break;
    case QEvent::Paint:
    case QEvent::WindowActivate:
        // A framed window is painted and activated after the window manager
        // has framed it, whenever that is; the check runs after the event.
        if (!framed_)
            QMetaObject::invokeMethod(this, &WindowPlacement::checkFramed, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return false;
}

} // namespace tarnwick
