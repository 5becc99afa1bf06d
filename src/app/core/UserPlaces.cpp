/*
 * Builds the recovery folder's path from the platform's state folder and makes or checks private
 * folders through privatefiles, where an empty result means success. canonicalPath() and
 * workingDirectory() both go through privatefiles::resolved(), so buffer keys and untitled keys
 * are made canonical the same way.
 */
#include "UserPlaces.h"

#include "NativePath.h"
#include "PrivateFiles.h"
#include "UserFolders.h"

#include <filesystem>
#include <system_error>

namespace tarnwick::userplaces {

namespace privatefiles = platform::privatefiles;

std::string recoveryFolder() {
    std::string state = platform::userStateFolder();
    // An empty result is what RecoveryStore takes as keeping no copies.
    return state.empty() ? std::string() : state + "/tarnwick/recovery";
}

bool makePrivateFolder(const std::string& folder) {
    // A relative path is refused before anything is made.
    if (!platform::isAbsolutePath(folder))
        return false;
    // The folders are made first, so the privacy check runs on what now exists; && skips the check
    // when making failed.
    return privatefiles::makeFolders(folder).empty() &&
           privatefiles::usePrivateFolder(folder).empty();
}

bool isPrivateFolder(const std::string& folder) {
    privatefiles::Entry entry = privatefiles::inspect(folder);
    // All three tests must pass; nothing is created here.
    return entry.kind == privatefiles::Kind::Other && entry.refusal.empty() &&
           privatefiles::usePrivateFolder(folder).empty();
}

std::string canonicalPath(const std::string& path) {
    return privatefiles::resolved(path);
}

std::string workingDirectory() {
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    // A failure gives an empty string instead of an exception.
    if (error)
        return {};
    return canonicalPath(platform::fromPath(here));
}

} // namespace tarnwick::userplaces
