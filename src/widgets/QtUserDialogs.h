#pragma once
// The real dialogs: QMessageBox, QInputDialog, QFontDialog and the
// application override cursor.
// Thread: user-interface thread.
#include "UserDialogs.h"

namespace tarnwick {

class QtUserDialogs : public UserDialogs {
public:
    void showMessage(QWidget* parent, const QString& title, const QString& text) override;
    QString inputText(QWidget* parent, const QString& caption, const QString& prompt,
                      const QString& value, bool masked) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    bool askYesNo(QWidget* parent, const QString& title, const QString& text) override;
    void setBusyCursor(bool on) override;
};

} // namespace tarnwick
