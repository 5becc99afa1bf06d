#include "TerminalText.h"

#include <gtest/gtest.h>

namespace tarnwick::convert::cli {
namespace {

// "出力先: a.sql" in UTF-8, Shift-JIS and EUC-JP.
const std::string Utf8 = "\xE5\x87\xBA\xE5\x8A\x9B\xE5\x85\x88: a.sql";
const std::string Sjis = "\x8F\x6F\x97\xCD\x90\xE6: a.sql";
const std::string Euc = "\xBD\xD0\xCE\xCF\xC0\xE8: a.sql";

// The names Linux locales and Windows consoles give their sets, and what a
// message becomes in each: the same bytes on every system.
TEST(TerminalText, RecodesToTheSetTheSystemNames) {
    struct Case {
        const char* charset;
        std::string utf8, expected;
    } cases[] = {
        {"UTF-8", Utf8, Utf8},
        {"CP65001", Utf8, Utf8},
        {"SHIFT_JIS", Utf8, Sjis},
        {"CP932", Utf8, Sjis},
        {"sjis", Utf8, Sjis},
        {"EUC-JP", Utf8, Euc},
        {"eucJP", Utf8, Euc},
        {"CP20932", Utf8, Euc},
        // Sets that cannot hold the message, or that the program does not
        // hold, keep UTF-8; text they hold is recoded.
        {"ANSI_X3.4-1968", Utf8, Utf8},
        {"ISO-8859-1", Utf8, Utf8},
        {"ISO-8859-1", "caf\xC3\xA9 ?", "caf\xE9 ?"},
        {"KOI8-R", Utf8, Utf8},
        {"CP437", Utf8, Utf8},
        {"", Utf8, Utf8},
        // A yen sign has one way into Shift-JIS; a wave dash writes as 8160.
        {"CP932", "\xC2\xA5\xE3\x80\x9C", "\x5C\x81\x60"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toCharset(c.utf8, c.charset), c.expected) << c.charset << ": " << c.utf8;
}

} // namespace
} // namespace tarnwick::convert::cli
