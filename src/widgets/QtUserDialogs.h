#pragma once
// The real dialogs: QMessageBox, QInputDialog, QFontDialog and the
// application override cursor. A message box or question shows at most
// MessageCharacters characters in at most MessageLines lines of its text,
// cut at a character boundary with "…" at the cut: a box lays out (and
// wraps) all the text it is given before it appears, which takes seconds for
// a megabyte (a huge connect string quoted in an error, say).
// Thread: user-interface thread.
#include "UserDialogs.h"

namespace tarnwick {

class QtUserDialogs : public UserDialogs {
public:
    static constexpr qsizetype MessageCharacters = 4000;
    static constexpr qsizetype MessageLines = 60;
    // The text as a message box shows it.
    static QString shownText(const QString& text);

    void showMessage(QWidget* parent, const QString& title, const QString& text) override;
    QString inputText(QWidget* parent, const QString& caption, const QString& prompt,
                      const QString& value, bool masked) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    bool askYesNo(QWidget* parent, const QString& title, const QString& text) override;
    void setBusyCursor(bool on) override;
};

} // namespace tarnwick
