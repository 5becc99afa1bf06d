// The program's own character-set tables against glibc's iconv, entry for
// entry: the committed data (src/text/tables) was generated from glibc, and
// this catches a table that drifts from it either way (data edited by hand,
// a generator change, or a glibc whose tables changed: then regenerate with
// scripts/gen-text-tables.sh and review the difference). Linux only.
#include "Cp932.h"
#include "Cp932Tables.h"
#include "GlibcTables.h"
#include "TextSetTables.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

namespace glibc = texttables::glibc;

bool isEscape(unsigned c) {
    return c >= cp932::EscapeBase && c <= cp932::EscapeBase + 0xFFu;
}

// Entries that differ, at most a few reported.
class Differences {
public:
    explicit Differences(const char* table) : table_(table) {}
    void check(unsigned index, std::uint32_t ours, std::uint32_t glibcs) {
        if (ours == glibcs)
            return;
        if (++count_ <= 5)
            ADD_FAILURE() << table_ << "[" << std::hex << index << "]: ours " << ours
                          << ", glibc's " << glibcs;
    }
    ~Differences() { EXPECT_EQ(count_, 0) << table_ << " entries differ from glibc's"; }

private:
    const char* table_;
    int count_ = 0;
};

TEST(TextTablesGlibc, Cp932MatchesEveryEntry) {
    const glibc::Cp932 g = glibc::readCp932();
    const cp932::detail::Tables& t = cp932::detail::tables();
    auto ours = [](std::uint16_t v) {
        return v == cp932::detail::NoMapping ? glibc::None : std::uint32_t{v};
    };
    {
        Differences d("CP932 bytes -> code point");
        for (unsigned b = 0; b < 0x100; ++b)
            d.check(b, ours(t.single[b]), g.single[b]);
        for (unsigned code = 0; code < 0x10000; ++code)
            d.check(code, ours(t.pair[code]), g.pair[code]);
    }
    Differences d("CP932 code point -> bytes");
    for (unsigned c = 0; c < 0x10000; ++c)
        if (!isEscape(c))
            d.check(c, ours(t.bytes[c]), g.encode[c]);
}

TEST(TextTablesGlibc, EucJpMatchesEveryEntry) {
    const glibc::EucJp g = glibc::readEucJp();
    const textsets::EucJpTables& t = textsets::eucJp();
    auto ours = [](std::uint16_t v) { return v == 0 ? glibc::None : std::uint32_t{v}; };
    {
        Differences d("EUC-JP bytes -> code point");
        for (unsigned code = 0; code < 0x10000; ++code) {
            d.check(code, ours(t.pair[code]), g.pair[code]);
            d.check(0x8F0000 | code, ours(t.triple[code]), g.triple[code]);
        }
    }
    Differences d("EUC-JP code point -> bytes");
    for (unsigned c = 0x80; c < 0x10000; ++c)
        if (!isEscape(c))
            d.check(c, t.bytes[c] == textsets::NoMapping ? glibc::None : t.bytes[c], g.encode[c]);
}

TEST(TextTablesGlibc, SingleByteSetsMatchEveryByte) {
    using K = TextEncoding::Kind;
    const std::pair<K, const char*> sets[] = {{K::Latin1, "ISO-8859-1"},
                                              {K::Latin9, "ISO-8859-15"},
                                              {K::Windows1252, "CP1252"},
                                              {K::Ascii, "ASCII"}};
    for (const auto& [kind, name] : sets) {
        const auto g = glibc::readSingleByte(name);
        const textsets::SingleByteTables& t = textsets::singleByte(kind);
        Differences d(name);
        for (unsigned b = 0; b < 0x100; ++b)
            d.check(b, isEscape(t.single[b]) ? glibc::None : t.single[b], g[b]);
    }
}

} // namespace
} // namespace tarnwick
