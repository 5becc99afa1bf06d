#include "CommandGuard.h"

#include "UserDialogs.h"

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick {

void runGuarded(UserDialogs& dialogs, QWidget* parent, const std::function<void()>& command) {
    QString text;
    try {
        command();
        return;
    } catch (const std::exception& error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
        text = u"不明なエラーが発生しました"_s;
    }
    dialogs.showMessage(parent, u"Tarnwick"_s, text);
}

} // namespace tarnwick
