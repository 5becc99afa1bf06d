/*
 * Compares two identities, testing NotAFile before Unknown so that a pipe paired with an
 * unreadable file still answers no.
 */
#include "FileIdentity.h"

namespace tarnwick::platform {

bool mightBeSame(const FileIdentity& a, const FileIdentity& b) {
    using Kind = FileIdentity::Kind;
    if (a.kind == Kind::NotAFile || b.kind == Kind::NotAFile)
        return false;
    if (a.kind == Kind::Unknown || b.kind == Kind::Unknown)
        return true;
    return a.volume == b.volume && a.index == b.index;
}

} // namespace tarnwick::platform
