#pragma once
// The file system as the statement history needs it: folders that only the
// user can write and files in them opened without following a link someone
// else planted, so that the history never writes into a file it was pointed
// at (the user's own database, a text file) and never changes the mode of a
// file it did not make. One implementation per system (PrivateFilesPosix.cpp).
//
// Refusals come back as one Japanese sentence naming the path and what is
// wrong with it, ready to be shown; an empty text means no refusal.
// Thread: any; free functions without state of their own, except
// failWritesPastSizeLimit(), which sets the process's disposition once.
#include <string>

namespace tarnwick::oracle::sqlite::privatefiles {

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

// From now on a write past the process's file-size limit (RLIMIT_FSIZE)
// fails with an error (EFBIG), which the writer handles, instead of ending
// the process with SIGXFSZ. Process-wide; the program's main does the same.
void failWritesPastSizeLimit();

} // namespace tarnwick::oracle::sqlite::privatefiles
