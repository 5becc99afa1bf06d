/*
 * Maps one buffer's key to a file path in the recovery folder, writes the key, the writer's
 * process id, the encoding name and the text as length-prefixed fields, and reads them back only
 * when every field parses and the stored key matches this store's key. serialize() and parse() are
 * inverses: parse() needs the fields in the order key, pid, encoding, text and no bytes after
 * them. save() makes the folder private before each write, load() only checks the folder without
 * creating it, and remove() acts only when a path was built.
 */
#include "RecoveryStore.h"

#include "FileBytes.h"
#include "PrivateFiles.h"
#include "ProcessAlive.h"
#include "UserPlaces.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace tarnwick {
namespace {

constexpr std::string_view Magic = "tarnwick-recovery 1\n";

// 64-bit FNV-1a over the key's bytes: xor each byte, then multiply, wrapping modulo 2^64. Reading
// the bytes as unsigned char gives the same hash whatever the signedness of char.
std::string hashName(std::string_view key) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : key)
        hash = (hash ^ c) * 1099511628211ull;
    // The hash is always printed as 16 lowercase hex digits, zero padded; the 17th char holds the
    // terminating NUL.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// The decimal length lets the value hold any bytes, line ends included: name "pid" with value "42"
// appends "pid 2\n42\n".
void appendField(std::string& out, std::string_view name, std::string_view value) {
    out.append(name);
    out += ' ';
    out += std::to_string(value.size());
    out += '\n';
    out.append(value);
    out += '\n';
}

// Takes "NAME N\n" + N bytes + "\n" off the front of `bytes`.
std::optional<std::string_view> takeField(std::string_view& bytes, std::string_view name) {
    // The size test comes before indexing, so bytes[name.size()] stays in range; a longer name
    // such as "keys 3" fails on the missing space.
    if (bytes.substr(0, name.size()) != name || bytes.size() <= name.size() ||
        bytes[name.size()] != ' ')
        return std::nullopt;
    bytes.remove_prefix(name.size() + 1);
    size_t end = bytes.find('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    size_t length = 0;
    // The length must be the whole run of characters up to the line end: an empty run, a sign, any
    // other character or a value too large for size_t fails.
    auto [ptr, ec] = std::from_chars(bytes.data(), bytes.data() + end, length);
    if (ec != std::errc() || ptr != bytes.data() + end)
        return std::nullopt;
    bytes.remove_prefix(end + 1);
    // Exactly one "\n" must follow the value: "text 3\nabc\n" yields "abc" and leaves nothing
    // after it.
    if (bytes.size() < length + 1 || bytes[length] != '\n')
        return std::nullopt;
    std::string_view value = bytes.substr(0, length);
    bytes.remove_prefix(length + 1);
    return value;
}

} // namespace

RecoveryStore::RecoveryStore(std::string folder, std::string key)
    : folder_(std::move(folder)), key_(std::move(key)) {
    // An empty folder leaves path_ empty, which is all enabled() tests; the prefix keeps untitled
    // and buffer copies apart in file names.
    if (!folder_.empty())
        path_ = folder_ + "/" + (key_.starts_with("untitled:") ? "untitled-" : "buffer-") +
                hashName(key_) + ".recovery";
}

std::string RecoveryStore::bufferKey(const std::string& bufferPath) {
    return userplaces::canonicalPath(bufferPath);
}

std::string RecoveryStore::untitledKey(const std::string& workingDirectory) {
    return "untitled:" + workingDirectory;
}

std::string RecoveryStore::serialize(const Copy& copy) {
    std::string out(Magic);
    // The 64 extra bytes cover the field names, the length digits and the pid's digits.
    out.reserve(Magic.size() + copy.key.size() + copy.encoding.size() + copy.text.size() + 64);
    appendField(out, "key", copy.key);
    appendField(out, "pid", std::to_string(copy.pid));
    appendField(out, "encoding", copy.encoding);
    appendField(out, "text", copy.text);
    return out;
}

std::optional<RecoveryStore::Copy> RecoveryStore::parse(std::string_view bytes) {
    if (!bytes.starts_with(Magic))
        return std::nullopt;
    bytes.remove_prefix(Magic.size());
    // Each field is taken only when the one before it was, so a missing or damaged field leaves
    // text empty and the whole parse fails.
    auto key = takeField(bytes, "key");
    auto pid = key ? takeField(bytes, "pid") : std::nullopt;
    auto encoding = pid ? takeField(bytes, "encoding") : std::nullopt;
    auto text = encoding ? takeField(bytes, "text") : std::nullopt;
    if (!text || !bytes.empty())
        return std::nullopt;
    // pid is zero here and is filled from the pid field's text below.
    Copy copy{std::string(*key), 0, std::string(*encoding), std::string(*text)};
    auto [ptr, ec] = std::from_chars(pid->data(), pid->data() + pid->size(), copy.pid);
    if (ec != std::errc() || ptr != pid->data() + pid->size())
        return std::nullopt;
    return copy;
}

std::error_code RecoveryStore::save(std::string_view encoding, std::string_view text) {
    if (!enabled())
        return {};
    // A folder that cannot be made private is reported as permission_denied and nothing is
    // written.
    if (!userplaces::makePrivateFolder(folder_))
        return std::make_error_code(std::errc::permission_denied);
    return filebytes::writePrivate(path_, serialize({key_, platform::currentProcessId(),
                                                     std::string(encoding), std::string(text)}));
}

std::optional<RecoveryStore::Copy> RecoveryStore::load() const {
    // Unlike save(), load() never creates the folder.
    if (!enabled() || !userplaces::isPrivateFolder(folder_))
        return std::nullopt;
    std::optional<std::string> bytes = platform::privatefiles::readOwnFile(path_);
    std::optional<Copy> copy = bytes ? parse(*bytes) : std::nullopt;
    // The key check refuses a copy written for another key that hashed to the same file name.
    if (!copy || copy->key != key_)
        return std::nullopt;
    return copy;
}

void RecoveryStore::remove() const {
    if (enabled())
        platform::privatefiles::removeFile(path_);
}

} // namespace tarnwick
