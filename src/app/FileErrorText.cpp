#include "FileErrorText.h"

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick {

QString fileErrorText(std::error_code error) {
    switch (error.value()) {
    case ENOSPC:
#ifdef EDQUOT // a quota's refusal, where the C library names it apart
    case EDQUOT:
#endif
        return u"ディスクの空き領域が足りません。"_s;
    case EFBIG:
        return u"ファイルの大きさの上限を超えます。"_s;
    case EACCES:
    case EPERM:
        return u"書き込みの権限がありません。"_s;
    case EROFS:
        return u"読み取り専用のファイルシステムです。"_s;
    case ENOENT:
    case ENOTDIR:
        return u"フォルダが見つかりません。"_s;
    case EINVAL:
        return u"通常のファイルではありません。"_s;
    case EIO:
        return u"入出力エラーが発生しました。"_s;
    default:
        return u"エラー %1 (%2)"_s.arg(error.value()).arg(QString::fromStdString(error.message()));
    }
}

} // namespace tarnwick
