#include "TableLayout.h"

namespace tarnwick::dictionary {

namespace {

bool isOnlyBlanks(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

void appendLayoutLine(std::string& layout, std::string_view columnName, std::string_view uniqueKey,
                      std::string_view nullFlag, std::string_view dataType,
                      const LayoutChecks& checks, const TextEncoding& encoding) {
    if (checks.checkBox11)
        layout += '\t';
    if (checks.checkBox1) {
        layout += columnName;
        if (checks.checkBox7) {
            const size_t width = encoding.displayColumns(columnName);
            if (width < 7)
                layout += '\t';
            if (width < 14)
                layout += '\t';
        }
    }
    if (checks.checkBox7)
        layout += '\t';
    if (checks.checkBox2)
        layout += dataType;
    if (checks.checkBox8)
        layout += '\t';
    if (checks.checkBox3)
        layout += nullFlag;
    if (checks.checkBox9)
        layout += '\t';
    if (checks.checkBox4)
        layout += ',';
    if (checks.checkBox10)
        layout += '\t';
    if (checks.checkBox5 && !isOnlyBlanks(uniqueKey)) {
        layout += "/* ";
        layout += uniqueKey;
        layout += " */ ";
    }
    if (checks.checkBox6)
        layout += "\r\n";
}

std::string BuildTableLayout(const std::vector<ColumnRow>& rows, const LayoutChecks& checks,
                             const TextEncoding& encoding) {
    std::string layout;
    for (const ColumnRow& row : rows)
        appendLayoutLine(layout, row.columnName, row.uniqueKey, row.nullFlag, row.dataType, checks,
                         encoding);
    return layout;
}

} // namespace tarnwick::dictionary
