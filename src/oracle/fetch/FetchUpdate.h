#pragma once
// One batch of grid changes sent by the worker to the user-interface thread,
// applied there in this order: header, size, rows, progress, failure. Within
// a batch only the last progress text matters, since nothing is painted
// between its changes.
// Thread: made on the worker, then owned by the user-interface thread.
#include "FetchRows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::oracle::ui {

struct FetchProgress {
    enum class Stage : std::uint8_t {
        Opening,  // "抽出中"
        Counting, // "ｶｳﾝﾄ中", then "ｶｳﾝﾄ中 r" once r rows are read
        Counted,  // "0/N"
        Row,      // "r / N"
        Cut,      // "r / N" and a note that the memory budget ended the fill
    };
    Stage stage = Stage::Opening;
    std::int64_t row = 0;
    std::int64_t total = 0;
};

struct FetchHeader {
    std::vector<std::string> names; // in the session's character set
    std::vector<bool> raw;          // type code 11 or more
};

struct FetchUpdate {
    std::uint64_t run = 0;

    std::optional<FetchHeader> header;
    std::optional<std::int64_t> rowCount; // rows read so far, N at the end
    std::vector<FetchRows> rows;
    std::optional<FetchProgress> progress;
    std::optional<std::string> failure; // error text, UTF-8
    // The memory budget ended the fill: the rows kept (the grid shrinks to
    // them) and the budget.
    std::optional<std::int64_t> cutAt;
    std::size_t budget = 0;
    bool finished = false; // the worker's last batch of a complete fill
};

} // namespace tarnwick::oracle::ui
