// BuildTableLayout over check-box states and name lengths. CP932 data is
// written as byte escapes, since this source file is UTF-8.
#include "TableLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::dictionary {
namespace {

ColumnRow column(std::string name, std::string kind = "", std::string type = "NUMBER(4)",
                 std::string nullFlag = "NOT NULL") {
    return {"EMP", std::move(name), std::move(kind), std::move(nullFlag), std::move(type), "1"};
}

LayoutChecks with(std::initializer_list<bool LayoutChecks::*> boxes, bool checked,
                  LayoutChecks checks = {}) {
    for (bool LayoutChecks::*box : boxes)
        checks.*box = checked;
    return checks;
}

const LayoutChecks AtStart{};
const LayoutChecks AllCleared =
    with({&LayoutChecks::checkBox1, &LayoutChecks::checkBox2, &LayoutChecks::checkBox3,
          &LayoutChecks::checkBox4, &LayoutChecks::checkBox5, &LayoutChecks::checkBox6,
          &LayoutChecks::checkBox7, &LayoutChecks::checkBox8, &LayoutChecks::checkBox9,
          &LayoutChecks::checkBox10, &LayoutChecks::checkBox11},
         false);

struct LayoutCase {
    const char* name;
    std::vector<ColumnRow> rows;
    LayoutChecks checks;
    std::string layout;
};

class BuildTableLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BuildTableLayoutTest, WritesCheckedPartsInOrder) {
    EXPECT_EQ(BuildTableLayout(GetParam().rows, GetParam().checks), GetParam().layout);
}

// Default line tail after the name's padding and tab.
const std::string Tail = "NUMBER(4)\tNOT NULL\t,";

const LayoutCase LayoutCases[] = {
    {"UniqueColumnAtStartStates",
     {column("EMPNO", "UNIQUE")},
     AtStart,
     "EMPNO\t\t\t" + Tail + "/* UNIQUE */ \r\n"},
    {"NonUniqueIndex",
     {column("EMPNO", "NONUNIQUE")},
     AtStart,
     "EMPNO\t\t\t" + Tail + "/* NONUNIQUE */ \r\n"},
    {"NoIndexGivesNoIndexPart", {column("EMPNO")}, AtStart, "EMPNO\t\t\t" + Tail + "\r\n"},
    {"BlankIndexKindCountsAsNone", {column("EMPNO", " ")}, AtStart, "EMPNO\t\t\t" + Tail + "\r\n"},
    {"SixByteNameTwoPaddingTabs", {column("ABCDEF")}, AtStart, "ABCDEF\t\t\t" + Tail + "\r\n"},
    {"SevenByteNameOnePaddingTab", {column("ABCDEFG")}, AtStart, "ABCDEFG\t\t" + Tail + "\r\n"},
    {"ThirteenByteNameOnePaddingTab",
     {column("ABCDEFGHIJKLM")},
     AtStart,
     "ABCDEFGHIJKLM\t\t" + Tail + "\r\n"},
    {"FourteenByteNameNoPadding",
     {column("ABCDEFGHIJKLMN")},
     AtStart,
     "ABCDEFGHIJKLMN\t" + Tail + "\r\n"},
    // 社員名: three double-byte characters, six bytes.
    {"ThreeDoubleByteCharactersAreSixBytes",
     {column("\x8e\xd0\x88\xf5\x96\xbc")},
     AtStart,
     "\x8e\xd0\x88\xf5\x96\xbc\t\t\t" + Tail + "\r\n"},
    // 表示名称: four double-byte characters, eight bytes, 0x5C trail byte.
    {"FourDoubleByteCharactersAreEightBytes",
     {column("\x95\x5c\x8e\xa6\x96\xbc\x8f\xcc")},
     AtStart,
     "\x95\x5c\x8e\xa6\x96\xbc\x8f\xcc\t\t" + Tail + "\r\n"},
    {"EveryLineEndsAlike",
     {column("EMPNO", "UNIQUE"), column("ENAME", "", "VARCHAR2(10)", "NULL")},
     AtStart,
     "EMPNO\t\t\t" + Tail + "/* UNIQUE */ \r\nENAME\t\t\tVARCHAR2(10)\tNULL\t,\r\n"},
    {"NameTabClearedNoPadding",
     {column("EMPNO", "UNIQUE")},
     with({&LayoutChecks::checkBox7}, false),
     "EMPNONUMBER(4)\tNOT NULL\t,/* UNIQUE */ \r\n"},
    {"NameClearedLineStartsWithTab",
     {column("EMPNO")},
     with({&LayoutChecks::checkBox1}, false),
     "\t" + Tail + "\r\n"},
    {"NameClearedWithLeadingTab",
     {column("EMPNO")},
     with({&LayoutChecks::checkBox11}, true, with({&LayoutChecks::checkBox1}, false)),
     "\t\t" + Tail + "\r\n"},
    {"TabsAtStartAndAfterComma",
     {column("EMPNO", "UNIQUE")},
     with({&LayoutChecks::checkBox10, &LayoutChecks::checkBox11}, true),
     "\tEMPNO\t\t\t" + Tail + "\t/* UNIQUE */ \r\n"},
    {"IndexClearedHidesKind",
     {column("EMPNO", "UNIQUE")},
     with({&LayoutChecks::checkBox5}, false),
     "EMPNO\t\t\t" + Tail + "\r\n"},
    {"LineBreakClearedRunsColumnsTogether",
     {column("A"), column("B")},
     with({&LayoutChecks::checkBox6}, false),
     "A\t\t\t" + Tail + "B\t\t\t" + Tail},
    {"OnlyNameAndLineBreak",
     {column("EMPNO"), column("ENAME")},
     with({&LayoutChecks::checkBox1, &LayoutChecks::checkBox6}, true, AllCleared),
     "EMPNO\r\nENAME\r\n"},
    {"EveryBoxClearedGivesEmptyText", {column("EMPNO", "UNIQUE"), column("ENAME")}, AllCleared, ""},
    {"NoRowsGiveEmptyText", {}, AtStart, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, BuildTableLayoutTest, ::testing::ValuesIn(LayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The name's padding counts display columns in every set (a full-width
// character 2, a half-width one 1), as Shift-JIS bytes did: the same name
// gets the same tabs in each set, though its bytes differ.
TEST(BuildTableLayoutInEachSet, PaddingCountsDisplayColumns) {
    struct Case {
        std::u16string name;
        const char* tabs; // padding and the name's own tab
    };
    const Case cases[] = {
        {u"社員番", "\t\t\t"},      // 6 columns (9 bytes of UTF-8)
        {u"社員番号", "\t\t"},      // 8 columns
        {u"ｶﾅｶﾅｶﾅｶ", "\t\t"},       // 7 columns (21 bytes of UTF-8)
        {u"社員番号ABCDE", "\t\t"}, // 13 columns
        {u"社員番号ABCDEF", "\t"},  // 14 columns
        {u"𠮷野家", "\t\t\t"},      // 6 columns, 𠮷 beyond Shift-JIS
    };
    using K = TextEncoding::Kind;
    for (K kind : {K::ShiftJis, K::Utf8, K::EucJp}) {
        TextEncoding set(kind);
        for (const Case& c : cases) {
            std::string name = set.encode(c.name);
            SCOPED_TRACE(std::string(set.name()) + " " + name);
            if (set.roundTrip(c.name) != c.name)
                continue;
            EXPECT_EQ(BuildTableLayout({column(name)}, AtStart, set),
                      name + c.tabs + Tail + "\r\n");
        }
    }
}

} // namespace
} // namespace tarnwick::dictionary
