#pragma once
// The table layout text: one line per column row of the column query, its
// parts switched on and off by the eleven check boxes of the layout window.
//
// Contract:
// - A line holds, in this order, each part whose box is checked:
//     CheckBox11 TAB; CheckBox1 the column name, then padding when
//     CheckBox7 is checked too (a TAB if the name is narrower than 7
//     columns, another if it is narrower than 14); CheckBox7 TAB; CheckBox2 the type
//     text; CheckBox8 TAB; CheckBox3 the nullability text; CheckBox9 TAB;
//     CheckBox4 ","; CheckBox10 TAB; CheckBox5 "/* ", the index kind,
//     " */ " (nothing when the kind is empty or only blanks, which is how a
//     column in no index arrives); CheckBox6 CR LF.
// - The text is in the session's set. A name's width counts display
//   columns: a half-width character 1, a full-width one 2 (in Shift-JIS
//   exactly its bytes, a double-byte character two).
// - The last line is built like every other. No heading, nothing between
//   lines but what CheckBox6 adds. No row, or no box checked, gives "".
// Thread: pure functions, any thread.
#include "TextEncoding.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::dictionary {

// One row of the column query, its six fields as text, in their order.
struct ColumnRow {
    std::string tableName;  // field 0, not shown
    std::string columnName; // field 1
    std::string uniqueKey;  // field 2 (UNIQUEKEY): "UNIQUE", "NONUNIQUE" or empty
    std::string nullFlag;   // field 3 (NULLFLG): "NOT NULL" or "NULL"
    std::string dataType;   // field 4 (DATATYPE): e.g. "NUMBER(4)"
    std::string columnId;   // field 5 (COLUMN_ID), not shown
};

// The checked states of the layout window's boxes; the defaults are the
// states at start.
struct LayoutChecks {
    bool checkBox1 = true;   // column name
    bool checkBox2 = true;   // type text
    bool checkBox3 = true;   // nullability text
    bool checkBox4 = true;   // comma
    bool checkBox5 = true;   // index kind
    bool checkBox6 = true;   // line break
    bool checkBox7 = true;   // TAB after the name
    bool checkBox8 = true;   // TAB after the type
    bool checkBox9 = true;   // TAB after the nullability
    bool checkBox10 = false; // TAB after the comma
    bool checkBox11 = false; // TAB at the start of the line
};

// Appends the line of one column; the window may call it row by row.
void appendLayoutLine(std::string& layout, std::string_view columnName, std::string_view uniqueKey,
                      std::string_view nullFlag, std::string_view dataType,
                      const LayoutChecks& checks,
                      const TextEncoding& encoding = TextEncoding::shiftJis());

std::string BuildTableLayout(const std::vector<ColumnRow>& rows, const LayoutChecks& checks,
                             const TextEncoding& encoding = TextEncoding::shiftJis());

} // namespace tarnwick::dictionary
