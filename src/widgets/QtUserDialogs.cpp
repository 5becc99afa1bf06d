#include "QtUserDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick {
namespace {

// Width that shows `caption` whole in the title bar, whose font and buttons
// the window manager chooses: twice the caption in the dialog's font and
// room for the buttons.
int titleBarWidth(const QWidget& dialog, const QString& caption) {
    return QFontMetrics(dialog.font()).horizontalAdvance(caption) * 2 + 120;
}

// A message box sizes itself to its text; a spacer row makes it wide enough
// for its caption.
void widenForCaption(QMessageBox& box) {
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(box, box.windowTitle()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

QString QtUserDialogs::shownText(const QString& text) {
    // The start and the end of the text are kept (a question ends in what
    // it asks), each with half the characters and half the lines.
    const qsizetype characters = MessageCharacters / 2;
    const qsizetype lines = MessageLines / 2;
    qsizetype head = 0;
    for (qsizetype breaks = 0; head < std::min(text.size(), characters); ++head)
        if (text[head] == u'\n' && ++breaks == lines)
            break;
    qsizetype tail = text.size();
    for (qsizetype breaks = 0; tail > std::max(head, text.size() - characters); --tail)
        if (text[tail - 1] == u'\n' && ++breaks == lines)
            break;
    if (tail <= head)
        return text;
    // Not between the halves of a surrogate pair.
    if (head > 0 && text[head - 1].isHighSurrogate())
        --head;
    if (tail < text.size() && text[tail].isLowSurrogate())
        ++tail;
    return text.first(head) + u'…' + text.sliced(tail);
}

void QtUserDialogs::showMessage(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, shownText(text), QMessageBox::Ok, parent);
    widenForCaption(box);
    box.exec();
}

QString QtUserDialogs::inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                 const QString& value, bool masked) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(u"OK"_s);
    dialog.setCancelButtonText(u"ｷｬﾝｾﾙ"_s);
    // Qt's 200 px would cut the caption in the title bar.
    QFontMetrics metrics(dialog.font());
    int width =
        std::max({360, titleBarWidth(dialog, caption), metrics.horizontalAdvance(prompt) + 40,
                  metrics.horizontalAdvance(value) + 60});
    dialog.resize(std::min(width, 800), dialog.sizeHint().height());
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : value;
}

std::optional<QFont> QtUserDialogs::chooseFont(QWidget* parent, const QFont& initial) {
    // The dialog lists the installed families only: open it on the family
    // and size the font actually resolves to (IPAGothic for "ＭＳ ゴシック"),
    // not on a substituted name it cannot select.
    QFontInfo resolved(initial);
    QFont shown = initial;
    shown.setFamily(resolved.family());
    shown.setPointSizeF(resolved.pointSizeF());
    QFontDialog dialog(shown, parent);
    // The sample in Japanese, and the families that can show it.
    // (The dialog follows the combo box's activated signal only.)
    if (auto* writingSystem = dialog.findChild<QComboBox*>()) {
        writingSystem->setCurrentIndex(QFontDatabase::Japanese);
        emit writingSystem->activated(QFontDatabase::Japanese);
    }
    dialog.setCurrentFont(shown);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFont();
}

bool QtUserDialogs::askYesNo(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, shownText(text), QMessageBox::Yes | QMessageBox::No,
                    parent);
    widenForCaption(box);
    return box.exec() == QMessageBox::Yes;
}

void QtUserDialogs::setBusyCursor(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace tarnwick
