#pragma once
// The file system as the program's private files need it (the statement
// history, recovery copies): folders that only the user can write and files
// in them opened without following a link someone else planted, so that the
// program never writes into a file it was pointed at (the user's own
// database, a text file) and never changes the mode of a file it did not
// make.
//
// Linux: folders of mode 0700, files of mode 0600; a folder is refused when
// it is a link, not a folder, not owned by the user (st_uid) or writable by
// group or others. Windows: folders and files take the access list of the
// folder they are made in (the user's profile is private to the user);
// a folder or file is refused when it is a reparse point (a symbolic link or
// junction, looked at with FILE_FLAG_OPEN_REPARSE_POINT), not a folder/file,
// or not owned by the user (the owner SID from GetSecurityInfo against the
// process token's user). Its access list is not inspected: a folder made
// writable for others by hand is not told apart there.
//
// Refusals come back as one Japanese sentence naming the path and what is
// wrong with it, ready to be shown; an empty text means no refusal.
// Thread: any; free functions without state.
#include <optional>
#include <string>

namespace tarnwick::platform::privatefiles {

// Makes `path` and its missing parents as folders (mode 0700), following
// links on the way as the user's own set-up may have them (a data folder on
// another disk). Empty when `path` is then a folder.
std::string makeFolders(const std::string& path);

// `path` with every link resolved, or `path` itself when it cannot be.
std::string resolved(const std::string& path);

// A folder the program keeps the user's files in: made (mode 0700) when
// missing; refused when it is a link, not a folder, not owned by the user,
// or writable by group or others. An existing folder is never chmod'ed.
std::string usePrivateFolder(const std::string& path);

enum class Kind { Missing, File, Other };
struct Entry {
    Kind kind = Kind::Missing;
    std::string refusal; // a link, or a file of another user
};
// What is at `path`, without following a link. A link, whatever it points
// to, and a file owned by someone else are refusals; `Other` is anything
// else that is not a regular file (a folder, a pipe).
Entry inspect(const std::string& path);

// Creates a new, empty file (mode 0600) at `path`; never follows a link nor
// opens an existing file. Empty on success, else why (with the system's
// words).
std::string createPrivateFile(const std::string& path);

// The bytes of a regular file of the user's at `path`, never through a
// link; none when it is anything else or cannot be read.
std::optional<std::string> readOwnFile(const std::string& path);

// Removes the file at `path` (a link there, not what it names).
void removeFile(const std::string& path);

} // namespace tarnwick::platform::privatefiles
