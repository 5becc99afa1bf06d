// The table layout on arbitrary column rows: the first two bytes are the
// eleven check boxes, the third chooses the character set, the rest is
// rows of four fields (name, index kind, nullability, type) separated by
// 0x1F, rows by 0x1E. The layout is the concatenation of the rows' lines,
// each built as the window's boxes say, which a reference written from the
// contract rebuilds exactly (in Shift-JIS a name's width is its byte
// count); with the line break checked and no CR LF in the fields, there is
// one line per row.
#include "FuzzCheck.h"
#include "TableLayout.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace tarnwick;
using namespace tarnwick::dictionary;
using tarnwick::fuzz::require;

namespace {

std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        size_t at = s.find(separator);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        s.remove_prefix(at + 1);
    }
}

std::string referenceLine(const ColumnRow& row, const LayoutChecks& c, size_t nameWidth) {
    std::string line;
    if (c.checkBox11)
        line += '\t';
    if (c.checkBox1) {
        line += row.columnName;
        if (c.checkBox7)
            line += std::string(nameWidth < 7 ? "\t" : "") + (nameWidth < 14 ? "\t" : "");
    }
    line += c.checkBox7 ? "\t" : "";
    line += c.checkBox2 ? row.dataType : "";
    line += c.checkBox8 ? "\t" : "";
    line += c.checkBox3 ? row.nullFlag : "";
    line += c.checkBox9 ? "\t" : "";
    line += c.checkBox4 ? "," : "";
    line += c.checkBox10 ? "\t" : "";
    if (c.checkBox5 && row.uniqueKey.find_first_not_of(' ') != std::string::npos)
        line += "/* " + row.uniqueKey + " */ ";
    line += c.checkBox6 ? "\r\n" : "";
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    unsigned boxes = data[0] | (data[1] << 8);
    LayoutChecks c;
    bool* box[] = {&c.checkBox1, &c.checkBox2,  &c.checkBox3, &c.checkBox4,
                   &c.checkBox5, &c.checkBox6,  &c.checkBox7, &c.checkBox8,
                   &c.checkBox9, &c.checkBox10, &c.checkBox11};
    for (int k = 0; k < 11; ++k)
        *box[k] = boxes & (1u << k);
    const TextEncoding::Kind kinds[] = {
        TextEncoding::Kind::ShiftJis, TextEncoding::Kind::Utf8,   TextEncoding::Kind::EucJp,
        TextEncoding::Kind::Latin1,   TextEncoding::Kind::Latin9, TextEncoding::Kind::Windows1252,
        TextEncoding::Kind::Ascii};
    TextEncoding encoding(kinds[data[2] % 7]);

    std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
    std::vector<ColumnRow> rows;
    if (!rest.empty()) {
        for (std::string_view line : split(rest, '\x1e')) {
            auto fields = split(line, '\x1f');
            fields.resize(4);
            rows.push_back({"T", std::string(fields[0]), std::string(fields[1]),
                            std::string(fields[2]), std::string(fields[3]), "1"});
        }
    }
    std::string layout = BuildTableLayout(rows, c, encoding);

    std::string expected;
    bool lineEndsInFields = false;
    for (const ColumnRow& row : rows) {
        size_t width = encoding.kind() == TextEncoding::Kind::ShiftJis
                           ? row.columnName.size()
                           : encoding.displayColumns(row.columnName);
        expected += referenceLine(row, c, width);
        for (const std::string* field :
             {&row.columnName, &row.uniqueKey, &row.nullFlag, &row.dataType})
            lineEndsInFields =
                lineEndsInFields || field->find("\r\n") != std::string::npos ||
                (!field->empty() && (field->front() == '\n' || field->back() == '\r'));
    }
    require(layout == expected, "the layout is each row's line as the boxes say");
    std::string appended;
    for (const ColumnRow& row : rows)
        appendLayoutLine(appended, row.columnName, row.uniqueKey, row.nullFlag, row.dataType, c,
                         encoding);
    require(appended == layout, "the layout is the rows' lines appended one by one");
    if (c.checkBox6 && !lineEndsInFields) {
        size_t lines = 0;
        for (size_t at = layout.find("\r\n"); at != std::string::npos;
             at = layout.find("\r\n", at + 2))
            ++lines;
        require(lines == rows.size(), "one line per row");
    }
    return 0;
}
