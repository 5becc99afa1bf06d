#include "CommandGuard.h"

#include "EncodedMessage.h"
#include "Sjis.h"
#include "UserDialogs.h"

#include <QStringDecoder>
#include <cstring>
#include <new>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick {

void runGuarded(UserDialogs& dialogs, QWidget* parent, const std::function<void()>& command) {
    QString text;
    try {
        command();
        return;
    } catch (const std::exception& error) {
        text = errorText(error);
    } catch (...) {
        text = u"不明なエラーが発生しました"_s;
    }
    dialogs.showMessage(parent, u"Tarnwick"_s, text);
}

QString errorText(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return u"メモリが足りません。"_s;
    const char* what = error.what();
    QByteArrayView bytes(what, static_cast<qsizetype>(std::strlen(what)));
    // A text in a set of its own (a database session's other than CP932).
    if (const auto* encoded = dynamic_cast<const EncodedMessage*>(&error);
        encoded && encoded->messageEncoding().kind() != TextEncoding::Kind::ShiftJis)
        return textToQString(std::string_view(what, static_cast<size_t>(bytes.size())),
                             encoded->messageEncoding());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return sjisToQString(std::string_view(what, static_cast<size_t>(bytes.size())));
}

} // namespace tarnwick
