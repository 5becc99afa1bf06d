#pragma once
// Feeds a piecewise conversion (SqlExtractor, CodeGenerator: feed() and
// finish() into a std::string) the text cut at the ascending offsets `cuts`,
// clearing the output after each piece as a streaming caller does; returns
// all it wrote.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::test {

template <class Scan>
std::string feedInPieces(Scan& scan, std::string_view text, const std::vector<size_t>& cuts) {
    std::string all;
    std::string out;
    size_t from = 0;
    for (size_t cut : cuts) {
        scan.feed(text.substr(from, cut - from), out);
        all += out;
        out.clear();
        from = cut;
    }
    scan.feed(text.substr(from), out);
    scan.finish(out);
    return all + out;
}

} // namespace tarnwick::test
