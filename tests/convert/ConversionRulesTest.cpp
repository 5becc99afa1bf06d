// The conversions on random texts against a plain byte-by-byte reading of
// their rules: the scans look at many bytes at a time (vector compares,
// 64-byte blocks, copies made while searching), so every kind of byte is
// put at every distance from a block's edge and a piece's cut. The texts
// mix the bytes the rules name (quotes, apostrophes, slashes, CR, LF,
// blanks, tabs, control bytes) with runs of plain and double-byte CP932
// text long enough to fill whole blocks; each is converted whole and fed
// in random pieces.
#include "CodeGenerator.h"
#include "CodeJoin.h"
#include "CodeStretch.h"
#include "FeedInPieces.h"
#include "SqlExtraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::convert {
namespace {

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The extraction as its rules read, one byte at a time.
std::string extractByRule(std::string_view text) {
    std::string out;
    bool inString = false;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const bool comment =
            !inString && (c == '\'' || (c == '/' && i + 1 < text.size() && text[i + 1] == '/'));
        if (comment) {
            size_t run = i;
            while (run < text.size() && !isLineEnd(text[run]))
                ++run;
            if (run == text.size())
                break;
            size_t after = run;
            while (after < text.size() && isLineEnd(text[after]))
                ++after;
            i = after - run >= 2 ? after - 2 : run; // the run's last two bytes
            continue;
        }
        if (c == '"')
            inString = !inString;
        else if (inString || isLineEnd(c))
            out += c;
        ++i;
    }
    return out;
}

std::string rightTrimmed(std::string text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.pop_back();
    return text;
}

// The generators as their rules read: CR skipped, LF ends a line, a line
// whose trimmed text is empty keeps its bytes for the next one.
std::string generateByRule(CodeStyle style, std::string_view sql, const std::string& v) {
    std::string out;
    std::string collected;
    auto emit = [&](const std::string& line) {
        switch (style) {
        case CodeStyle::VisualBasic:
            out += v + " = " + v + " & \"" + line + " \"\r\n";
            break;
        case CodeStyle::Cpp:
            out += v + " += \"" + line + " \";\r\n";
            break;
        case CodeStyle::Ostrand:
            out += "\t\"" + line + " \",\r\n";
            break;
        }
    };
    switch (style) {
    case CodeStyle::VisualBasic:
        out = v + " = \"\"\r\n";
        break;
    case CodeStyle::Cpp:
        out = v + "  = \"\";\r\n";
        break;
    case CodeStyle::Ostrand:
        out = "print( \r\n";
        break;
    }
    for (char c : sql) {
        if (c == '\r')
            continue;
        if (c != '\n') {
            collected += c;
            continue;
        }
        const std::string line = rightTrimmed(collected);
        if (!line.empty()) {
            emit(line);
            collected.clear();
        }
    }
    const std::string last = rightTrimmed(collected);
    if (style == CodeStyle::Ostrand)
        out += "\t\"" + last + " \"\r\n);\r\n";
    else if (!last.empty())
        emit(last);
    return out;
}

// A random text of runs: single bytes the rules name, and runs of plain
// or double-byte text up to a few blocks long.
std::string randomText(std::mt19937& random, bool quotes) {
    static const std::string singles[] = {"\"",   "'",    "/",        "//",      "\r",
                                          "\n",   "\r\n", "\r\n\r\n", " ",       "\t",
                                          "\x01", "\x7f", "\x83\x5c", "\x95\x7c"};
    std::string text;
    const int runs = std::uniform_int_distribution<int>(0, 60)(random);
    for (int r = 0; r < runs; ++r) {
        if (random() % 3 == 0) {
            const int length = std::uniform_int_distribution<int>(1, 200)(random);
            for (int k = 0; k < length; ++k)
                text += random() % 4 == 0 ? std::string("\x83\x66") : std::string(1, 'a' + k % 26);
        } else {
            const std::string& single = singles[random() % std::size(singles)];
            if (quotes || single != "\"")
                text += single;
        }
    }
    return text;
}

// Cuts `text` at a few random places and feeds the pieces in order.
template <class Scan>
std::string fedInRandomPieces(Scan scan, std::string_view text, std::mt19937& random) {
    std::vector<size_t> cuts;
    const int count = static_cast<int>(random() % 6);
    for (int k = 0; k < count; ++k)
        cuts.push_back(text.empty() ? 0 : random() % (text.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    return test::feedInPieces(scan, text, cuts);
}

TEST(ConversionRules, ExtractionFollowsItsRulesOnRandomTexts) {
    std::mt19937 random(20261217);
    for (int round = 0; round < 400; ++round) {
        const std::string text = randomText(random, true);
        const std::string expected = extractByRule(text);
        const Conversion whole = extractSql(text);
        if (text.find('"') == std::string::npos) {
            EXPECT_TRUE(whole.refused);
        } else {
            ASSERT_FALSE(whole.refused);
            ASSERT_EQ(whole.text, expected) << ::testing::PrintToString(text);
        }
        ASSERT_EQ(fedInRandomPieces(SqlExtractor(), text, random), expected)
            << ::testing::PrintToString(text);
    }
}

TEST(ConversionRules, GeneratorsFollowTheirRulesOnRandomTexts) {
    std::mt19937 random(17122026);
    for (CodeStyle style : {CodeStyle::VisualBasic, CodeStyle::Cpp, CodeStyle::Ostrand}) {
        for (int round = 0; round < 300; ++round) {
            const std::string text = randomText(random, false);
            // A long variable name takes the lead's slow copy.
            const std::string name = round % 5 == 0 ? std::string(40, 'w') : "wStrSQL";
            const std::string expected = generateByRule(style, text, name);
            ASSERT_EQ(generateCode(style, text, name).text, expected)
                << ::testing::PrintToString(text);
            ASSERT_EQ(fedInRandomPieces(CodeGenerator(style, name), text, random), expected)
                << ::testing::PrintToString(text);
        }
    }
}

// Converting while looking for the refusal: the generator tells whether a
// piece held a quote, wherever the quote stands.
TEST(ConversionRules, GeneratorSeesEveryQuote) {
    std::mt19937 random(1712);
    for (int round = 0; round < 300; ++round) {
        const std::string text = randomText(random, true);
        CodeGenerator generator(CodeStyle::VisualBasic, "v");
        std::string out;
        const size_t cut = text.empty() ? 0 : random() % (text.size() + 1);
        generator.feed(std::string_view(text).substr(0, cut), out);
        EXPECT_EQ(generator.sawQuote(), text.find('"') < cut) << ::testing::PrintToString(text);
        generator.feed(std::string_view(text).substr(cut), out);
        EXPECT_EQ(generator.sawQuote(), text.find('"') != std::string::npos)
            << ::testing::PrintToString(text);
        generator.finish(out);
        EXPECT_FALSE(generator.sawQuote());
    }
}

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Where a nominal cut between two stretches may fall: each kind names a
// place the joins must get right.
const struct {
    const char* name;
    bool (*at)(std::string_view text, size_t p); // 0 < p < text.size()
} CutKinds[] = {
    {"anywhere", [](std::string_view, size_t) { return true; }},
    {"just after an LF", [](std::string_view t, size_t p) { return t[p - 1] == '\n'; }},
    {"on an LF", [](std::string_view t, size_t p) { return t[p] == '\n'; }},
    {"between CR and LF",
     [](std::string_view t, size_t p) { return t[p - 1] == '\r' && t[p] == '\n'; }},
    {"inside a blank run",
     [](std::string_view t, size_t p) { return isBlank(t[p - 1]) && isBlank(t[p]); }},
    {"inside a double-byte character",
     [](std::string_view t, size_t p) { return t[p - 1] == '\x83' || t[p - 1] == '\x95'; }},
    {"next to a quote",
     [](std::string_view t, size_t p) { return t[p - 1] == '"' || t[p] == '"'; }},
};

// A random place of the kind `kind` in `text`, or 0 when there is none.
size_t randomCut(std::string_view text, size_t kind, std::mt19937& random) {
    std::vector<size_t> places;
    for (size_t p = 1; p < text.size(); ++p)
        if (CutKinds[kind].at(text, p))
            places.push_back(p);
    return places.empty() ? 0 : places[random() % places.size()];
}

// Converting stretches side by side: the stretches of random nominal cuts
// (of every kind above) are converted in a random order, each fed in
// random pieces, and joined in order as the tool's writer joins them; the
// result must be the one generator's code for the whole text, and a quote
// anywhere must be seen by some stretch.
TEST(ConversionRules, StretchesConvertedApartJoinIntoTheWholeTextsCode) {
    std::mt19937 random(20261218);
    size_t kind = 0;
    for (CodeStyle style : {CodeStyle::VisualBasic, CodeStyle::Cpp, CodeStyle::Ostrand}) {
        for (int round = 0; round < 400; ++round) {
            const std::string text = randomText(random, round % 4 == 0);
            const std::string name = round % 5 == 0 ? std::string(40, 'w') : "wStrSQL";
            std::vector<uint64_t> cuts{0};
            const int count = 1 + static_cast<int>(random() % 5);
            for (int c = 0; c < count; ++c, kind = (kind + 1) % std::size(CutKinds))
                if (const size_t cut = randomCut(text, kind, random); cut != 0)
                    cuts.push_back(cut);
            std::sort(cuts.begin(), cuts.end());
            cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
            SCOPED_TRACE(::testing::PrintToString(text) +
                         " cut at:" + ::testing::PrintToString(cuts));

            struct Converted {
                std::unique_ptr<CodeStretch> stretch;
                ByteBuffer code;
            };
            std::vector<Converted> stretches(cuts.size());
            std::vector<size_t> order(cuts.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::shuffle(order.begin(), order.end(), random);
            for (size_t i : order) {
                Converted& s = stretches[i];
                s.stretch = std::make_unique<CodeStretch>(style, name);
                s.stretch->start(cuts[i], i + 1 < cuts.size() ? cuts[i + 1] : CodeStretch::NoEnd);
                size_t at = cuts[i];
                while (!s.stretch->ended() && at < text.size()) {
                    // A copy of its own, as a reused read buffer holds it.
                    const std::string piece = text.substr(at, 1 + random() % 40);
                    const size_t taken = s.stretch->feed(piece, s.code);
                    ASSERT_TRUE(taken == piece.size() || s.stretch->ended());
                    at += taken;
                }
                if (!s.stretch->ended())
                    s.stretch->textEnded();
            }

            std::string joined;
            bool sawQuote = false;
            CodeJoin join(stretches[0].stretch->generator());
            for (Converted& s : stretches) {
                sawQuote = sawQuote || s.stretch->sawQuote();
                ASSERT_EQ(s.stretch->wroteCode(), s.code.size() != 0);
                if (s.stretch->wroteCode()) {
                    ASSERT_EQ(s.code.view().substr(0, join.replacedBytes()),
                              s.stretch->generator().joint());
                    joined += join.lead();
                    joined += s.code.view().substr(join.replacedBytes());
                }
                if (s.stretch->sawTextEnd()) {
                    ByteBuffer last;
                    join.finish(*s.stretch, last);
                    joined += last.view();
                    break;
                }
                join.next(*s.stretch);
            }
            ASSERT_EQ(sawQuote, text.find('"') != std::string::npos);
            if (!sawQuote) {
                ASSERT_EQ(joined, generateByRule(style, text, name));
            }
        }
    }
}

} // namespace
} // namespace tarnwick::convert
