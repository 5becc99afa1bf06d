#include "UntouchedBytes.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tarnwick {
namespace {

struct Line {
    std::string_view text; // without its end
    std::string_view end;  // "", "\n" or "\r\n"
};

std::vector<Line> splitLines(std::string_view bytes) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t lf = bytes.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back({bytes.substr(start), {}});
            break;
        }
        size_t textEnd = lf > start && bytes[lf - 1] == '\r' ? lf - 1 : lf;
        lines.push_back(
            {bytes.substr(start, textEnd - start), bytes.substr(textEnd, lf + 1 - textEnd)});
        start = lf + 1;
    }
    return lines;
}

// Pairs (original index, edited index), in order, of lines whose keys are
// equal: a longest common subsequence where the table stays small, else
// each edited line with the next original line of the same key.
std::vector<std::pair<size_t, size_t>> pairLines(const std::vector<std::string>& keys,
                                                 const std::vector<Line>& edited) {
    std::vector<std::pair<size_t, size_t>> pairs;
    size_t n = keys.size(), m = edited.size();
    size_t head = 0;
    while (head < n && head < m && keys[head] == edited[head].text)
        ++head;
    size_t tail = 0;
    while (tail < n - head && tail < m - head && keys[n - 1 - tail] == edited[m - 1 - tail].text)
        ++tail;
    for (size_t i = 0; i < head; ++i)
        pairs.emplace_back(i, i);

    size_t rows = n - head - tail, columns = m - head - tail;
    constexpr size_t TableLimit = 4'000'000;
    if (rows > 0 && columns > 0 && (rows + 1) * (columns + 1) <= TableLimit) {
        // lcs[i][j]: common lines of keys[head+i..] and edited[head+j..].
        std::vector<std::uint32_t> lcs((rows + 1) * (columns + 1), 0);
        auto at = [&](size_t i, size_t j) -> std::uint32_t& { return lcs[i * (columns + 1) + j]; };
        for (size_t i = rows; i-- > 0;)
            for (size_t j = columns; j-- > 0;)
                at(i, j) = keys[head + i] == edited[head + j].text
                               ? at(i + 1, j + 1) + 1
                               : std::max(at(i + 1, j), at(i, j + 1));
        for (size_t i = 0, j = 0; i < rows && j < columns;) {
            if (keys[head + i] == edited[head + j].text) {
                pairs.emplace_back(head + i, head + j);
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    } else if (rows > 0 && columns > 0) {
        std::unordered_map<std::string_view, std::vector<size_t>> where;
        for (size_t i = head; i < head + rows; ++i)
            where[keys[i]].push_back(i);
        size_t next = head;
        for (size_t j = head; j < head + columns; ++j) {
            auto found = where.find(edited[j].text);
            if (found == where.end())
                continue;
            auto it = std::lower_bound(found->second.begin(), found->second.end(), next);
            if (it == found->second.end())
                continue;
            pairs.emplace_back(*it, j);
            next = *it + 1;
        }
    }
    for (size_t k = tail; k > 0; --k)
        pairs.emplace_back(n - k, m - k);
    return pairs;
}

} // namespace

std::string canonicalBytes(std::string_view bytes, const TextEncoding& encoding) {
    return encoding.encode(encoding.decode(bytes));
}

std::string restoreUntouched(std::string_view original, std::string_view edited,
                             const TextEncoding& encoding) {
    std::vector<Line> before = splitLines(original);
    std::vector<Line> after = splitLines(edited);
    std::vector<std::string> keys;
    keys.reserve(before.size());
    for (const Line& line : before)
        keys.push_back(canonicalBytes(line.text, encoding));

    std::string out;
    out.reserve(edited.size() + edited.size() / 8);
    size_t j = 0;
    for (const auto& [o, e] : pairLines(keys, after)) {
        for (; j < e; ++j)
            out.append(after[j].text).append(after[j].end);
        out.append(before[o].text);
        out.append(!after[e].end.empty() && !before[o].end.empty() ? before[o].end : after[e].end);
        j = e + 1;
    }
    for (; j < after.size(); ++j)
        out.append(after[j].text).append(after[j].end);
    return out;
}

} // namespace tarnwick
