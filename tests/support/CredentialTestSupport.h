#pragma once
// Helpers shared by the credential store tests. Any thread.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::test {

// How long `call` takes.
template <typename Call> std::chrono::milliseconds elapsed(Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    std::forward<Call>(call)();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// The harness's temporary HOME.
inline std::filesystem::path home() {
    const char* home = std::getenv("HOME");
    return home ? std::filesystem::path(home) : std::filesystem::path();
}

// Regular files under `dir` whose bytes contain any of `needles`.
inline std::vector<std::filesystem::path> filesContaining(const std::filesystem::path& dir,
                                                          const std::vector<std::string>& needles) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             dir, std::filesystem::directory_options::skip_permission_denied)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        for (const auto& needle : needles) {
            if (bytes.find(needle) != std::string::npos) {
                found.push_back(entry.path());
                break;
            }
        }
    }
    return found;
}

} // namespace tarnwick::test
