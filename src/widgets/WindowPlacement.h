#pragma once
// Keeps a top-level window's outer size and its place on the screen right
// under any window manager. Installed on the window as an event filter:
//
// - Outer size: the frame is known only once the window manager has framed
//   the shown window, which may come with a move or a resize or with
//   neither: after a show the frame is looked for at each move and resize,
//   after each paint and activation, and every 50 ms for two seconds.
//   Then, once, the window is resized so that its outer size (frame
//   included) is the one given; without a window manager there is no frame
//   and the two are the same from the start.
// - Place: whenever the window is shown, and once more when its frame is
//   known, it is moved so that its outer rectangle lies wholly in the
//   available area of the screen that shows the anchor window (the main
//   window). Shown the first time, it starts a little below and right of
//   the anchor's top-left corner. A window without an anchor (the main
//   window itself) is first placed by the window system and only moved
//   onto its own screen where that left it off. A window larger than the area keeps its
//   top-left corner in it. A window the user has moved stays where it is
//   as long as it is wholly on that screen.
// Thread: user-interface thread.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <optional>

class QWidget;

namespace tarnwick {

class WindowPlacement : public QObject {
    Q_OBJECT
public:
    // Owned by `window`; `anchor` may be destroyed first.
    WindowPlacement(QWidget& window, QWidget* anchor, std::optional<QSize> outerSize);

    // Moves `window` wholly onto the anchor's screen now (see above).
    void keepOnScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkFramed();

    QWidget& window_;
    QPointer<QWidget> anchor_;
    std::optional<QSize> outerSize_;
    bool framed_ = false;
    QTimer frameWatch_;
    int watchTicks_ = 0;
};

} // namespace tarnwick
