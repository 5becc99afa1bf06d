#pragma once
// The recovery copy of one edit buffer: the editor's bytes kept beside the
// buffer's path while the text is modified, so that a crash does not cost
// the text (RecoveryKeeper decides when).
//
// A copy is one file in the recovery folder (userplaces::recoveryFolder()),
// named after an FNV-1a hash of its key: the canonical buffer path, or for a
// text typed without a buffer "untitled:" and the canonical working
// directory. It holds the key, the process that wrote it, the name of the
// character set and the editor's bytes as they were, with their lengths, so
// a restore is byte-exact:
//   "tarnwick-recovery 1\n" then "key N\n", "pid N\n", "encoding N\n",
//   "text N\n" lines, each followed by its N bytes and "\n".
// The folder must be private (made 0700, owned by the user, writable by
// nobody else) or nothing is written or read. save() writes a new file of
// mode 0600 (O_EXCL, O_NOFOLLOW) and renames it over the copy
// (filebytes::writePrivate); load() does not follow a link at the copy's
// name and reads only a regular file of the user's
// (privatefiles::readOwnFile). On Windows the same calls keep the same
// promises in their own way (FileBytes.h, PrivateFiles.h).
// Thread: any, one thread per instance.
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tarnwick {

class RecoveryStore {
public:
    struct Copy {
        std::string key;
        long pid = 0;
        std::string encoding;
        std::string text;
    };

    // An empty folder keeps no copies: every call does nothing.
    RecoveryStore(std::string folder, std::string key);

    static std::string bufferKey(const std::string& bufferPath);
    static std::string untitledKey(const std::string& workingDirectory);
    static std::string serialize(const Copy& copy);
    static std::optional<Copy> parse(std::string_view bytes);

    const std::string& filePath() const { return path_; }
    bool enabled() const { return !path_.empty(); }

    std::error_code save(std::string_view encoding, std::string_view text);
    // The copy for this key; none when there is none, it is damaged, or it
    // belongs to another key (a hash collision).
    std::optional<Copy> load() const;
    void remove() const;

private:
    std::string folder_;
    std::string key_;
    std::string path_;
};

} // namespace tarnwick
