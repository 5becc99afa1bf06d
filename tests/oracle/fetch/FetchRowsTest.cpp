#include "DatabaseError.h"
#include "FetchRowsBuilder.h"
#include "MappedBuffer.h"
#include "MemoryReleaser.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace tarnwick::oracle;
using namespace tarnwick::oracle::ui;

namespace {

std::vector<CellView> row(std::initializer_list<CellView> cells) {
    return cells;
}

} // namespace

TEST(FetchRows, KeepsEveryCellKindAndLengthAcrossRowsAndBatches) {
    std::string long300(300, 'x');        // length needs two bytes
    std::string long20000(20000, '\x82'); // and three
    FetchRowsBuilder builder({false, false, true});
    builder.addRow(
        row({{ValueKind::Text, "abc"}, {ValueKind::Null, {}}, {ValueKind::Binary, "\x01"}}));
    builder.addRow(row({{ValueKind::Date, "2024-03-05 13:45:10"},
                        {ValueKind::Number, "-0.5"},
                        {ValueKind::Null, {}}}));
    builder.addRow(row(
        {{ValueKind::Text, long300}, {ValueKind::Text, long20000}, {ValueKind::Text, "ignored"}}));
    builder.addRow(row({{ValueKind::Text, ""},
                        {ValueKind::Binary, std::string_view("\0z", 2)},
                        {ValueKind::Text, ""}}));
    FetchRows first = builder.take();
    EXPECT_TRUE(builder.empty());
    builder.addRow(row({{ValueKind::Number, "7"}, {ValueKind::Null, {}}, {ValueKind::Null, {}}}));
    FetchRows second = builder.take();

    ASSERT_EQ(first.firstRow(), 0);
    ASSERT_EQ(first.rowCount(), 4);
    struct Expected {
        int row, field;
        CellKind kind;
        std::string bytes;
    };
    const Expected cases[] = {
        {0, 0, CellKind::Text, "abc"},
        {0, 1, CellKind::Null, ""},
        {0, 2, CellKind::Raw, ""},
        {1, 0, CellKind::Date, "2024-03-05"},
        {1, 1, CellKind::Number, "-0.5"},
        {1, 2, CellKind::Raw, ""},
        {2, 0, CellKind::Text, long300},
        {2, 1, CellKind::Text, long20000},
        {2, 2, CellKind::Raw, ""},
        {3, 0, CellKind::Text, ""},
        {3, 1, CellKind::Binary, std::string("\0z", 2)},
    };
    for (const Expected& e : cases) {
        StoredCell cell = first.cell(e.row, e.field);
        EXPECT_EQ(cell.kind, e.kind) << e.row << "," << e.field;
        EXPECT_EQ(std::string(cell.bytes), e.bytes) << e.row << "," << e.field;
    }
    EXPECT_EQ(second.firstRow(), 4);
    EXPECT_EQ(second.endRow(), 5);
    EXPECT_EQ(second.cell(0, 0).bytes, "7");
    // Outside the batch: an empty cell, not a read out of bounds.
    EXPECT_EQ(second.cell(1, 0).kind, CellKind::Null);
    EXPECT_EQ(second.cell(0, 3).kind, CellKind::Null);
}

TEST(FetchRows, RowOfTheWrongWidthIsAnError) {
    FetchRowsBuilder builder({false, false});
    EXPECT_THROW(builder.addRow(row({{ValueKind::Text, "a"}})), DatabaseError);
}

// Rows handed over from several threads at once are all let go; a releaser
// destroyed with rows still queued lets go of them before it ends (the
// sanitizer build's leak check would see any left behind).
TEST(MemoryReleaser, LetsGoOfEveryRowHandedOver) {
    auto batch = [](int count) {
        FetchRowsBuilder builder({false});
        std::string text(1000, 'x');
        for (int k = 0; k <= count; ++k)
            builder.addRow(row({{ValueKind::Text, text}}));
        std::vector<FetchRows> batches;
        batches.push_back(builder.take());
        return batches;
    };
    {
        MemoryReleaser releaser;
        std::vector<std::thread> senders;
        for (int t = 0; t < 3; ++t)
            senders.emplace_back([&] {
                for (int k = 0; k < 20; ++k)
                    releaser.release(batch(k));
            });
        for (std::thread& sender : senders)
            sender.join();
        releaser.waitIdle();
        releaser.release({});
        releaser.waitIdle();
    }
    {
        MemoryReleaser releaser;
        for (int k = 0; k < 50; ++k)
            releaser.release(batch(k));
    }
}

// A mapped buffer keeps its bytes through growth into new mappings and
// through giving back the pages past its use; moving leaves the source empty.
TEST(MappedBuffer, KeepsItsBytesWhileGrowingAndShrinking) {
    MappedBuffer buffer;
    std::string expected;
    for (int k = 0; k < 5000; ++k) {
        std::string piece = std::to_string(k) + ",";
        std::size_t at = buffer.size();
        buffer.resize(at + piece.size());
        std::memcpy(buffer.data() + at, piece.data(), piece.size());
        expected += piece;
    }
    ASSERT_EQ(std::string_view(buffer.data(), buffer.size()), expected);
    buffer.reserve(3u << 20); // a huge-page-sized mapping
    ASSERT_EQ(std::string_view(buffer.data(), buffer.size()), expected);
    buffer.shrinkToFit();
    EXPECT_EQ(std::string_view(buffer.data(), buffer.size()), expected);
    EXPECT_GE(buffer.capacity(), buffer.size());
    EXPECT_LT(buffer.capacity(), buffer.size() + 4096);

    MappedBuffer moved = std::move(buffer);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_EQ(std::string_view(moved.data(), moved.size()), expected);
    moved.clear();
    moved.shrinkToFit();
    EXPECT_EQ(moved.capacity(), 0u);
}
