// Positions and text between the editor widget ("\n" line ends, UTF-16) and
// the editor bytes (CP932, CR LF, positions in bytes).
#include "EditorBytes.h"

#include <gtest/gtest.h>

using tarnwick::EditorBytes;

namespace {

struct MappingCase {
    const char* name;
    std::string bytes;
    QString widget;
    // Pairs of (byte position, widget position) that map onto each other.
    std::vector<std::pair<size_t, qsizetype>> positions;
};

class Mapping : public testing::TestWithParam<MappingCase> {};

} // namespace

TEST_P(Mapping, TextAndPositions) {
    const MappingCase& c = GetParam();
    EXPECT_EQ(EditorBytes::toWidgetText(c.bytes), c.widget);
    EXPECT_EQ(EditorBytes::fromWidgetText(c.widget), c.bytes);
    for (auto [byte, widget] : c.positions) {
        EXPECT_EQ(EditorBytes::bytePosition(c.widget, widget), byte) << "widget " << widget;
        EXPECT_EQ(EditorBytes::widgetPosition(c.widget, byte), widget) << "byte " << byte;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mapping,
    testing::Values(MappingCase{"ascii_crlf",
                                "ab\r\ncd",
                                QStringLiteral("ab\ncd"),
                                {{0, 0}, {2, 2}, {4, 3}, {6, 5}}},
                    // 日本 are two bytes each, ｱ one; ソ has 0x5C as its second byte.
                    MappingCase{"double_byte_and_katakana",
                                "\x93\xfa\x96\x7b\xb1\x83\x5cx",
                                QStringLiteral(u"日本ｱソx"),
                                {{0, 0}, {2, 1}, {4, 2}, {5, 3}, {7, 4}, {8, 5}}},
                    MappingCase{"japanese_lines",
                                "\x93\xfa\r\n\r\n\x96\x7b",
                                QStringLiteral(u"日\n\n本"),
                                {{2, 1}, {4, 2}, {6, 3}, {8, 4}}},
                    MappingCase{"empty", "", QString(), {{0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mapping, PositionInsideACharacterFallsToItsStart) {
    EXPECT_EQ(EditorBytes::widgetPosition(u"a日", 2), 1);
    EXPECT_EQ(EditorBytes::widgetPosition(u"a\nb", 2), 1);
    EXPECT_EQ(EditorBytes::widgetPosition(u"ab", 99), 2);
}

TEST(Mapping, LoneLineEndsAndStrayBytes) {
    // A lone LF shows as a line break and reads back as CR LF; a lone CR and
    // bytes that are no CP932 character survive unchanged.
    EXPECT_EQ(EditorBytes::fromWidgetText(EditorBytes::toWidgetText("a\nb")), "a\r\nb");
    EXPECT_EQ(EditorBytes::fromWidgetText(EditorBytes::toWidgetText("a\rb\x80\xff")),
              "a\rb\x80\xff");
}
