#pragma once
// The name a key has in the system's password store: the key's bytes
// percent-encoded (QByteArray::toPercentEncoding, RFC 3986 unreserved
// characters kept). The mapping is injective for arbitrary bytes, its result
// is NUL-free ASCII (stores take names as C strings), and plain names stay
// legible in the store's own browser ("scott@orcl" -> "scott%40orcl").
// caseFoldedCredentialKey() also encodes the capital letters, for a store
// that compares names without regard to case (the Windows Credential
// Manager): "scott@ORCL" -> "scott%40%4F%52%43%4C" stays apart from
// "scott@orcl" there, since its own escapes use capital hex digits only
// and a '%' of the key is itself escaped.
// Thread: any.
#include <QByteArray>
#include <QString>

#include <string>

namespace tarnwick {

inline QString credentialKey(const std::string& key) {
    const QByteArray bytes(key.data(), static_cast<qsizetype>(key.size()));
    return QString::fromLatin1(bytes.toPercentEncoding());
}

inline QString caseFoldedCredentialKey(const std::string& key) {
    const QByteArray bytes(key.data(), static_cast<qsizetype>(key.size()));
    return QString::fromLatin1(bytes.toPercentEncoding({}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
}

} // namespace tarnwick
