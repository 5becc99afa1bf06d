/*
 * Maps a SQLite declared column type to the interface's type code and to the Oracle name, length,
 * precision and scale that the column dictionary shows. Each public function first runs `parse`,
 * which splits the declaration into a normalized base name and the numbers in its first
 * parentheses. The classifiers then test that base name against fixed name sets.
 * `typeCodeOfDeclared` and `oracleColumnType` check those sets in their own orders.
 */
#include "OracleTypes.h"

#include "Cp932Bytes.h"
#include "Value.h"

#include <vector>

namespace tarnwick::oracle::sqlite {
namespace {

struct Declared {
    std::string base;      // upper case, single blanks
    std::vector<int> args; // the numbers in parentheses
};

// Reads up to the first '(' for the name, then up to ')' for the numbers, and ignores anything
// after ')': "TIMESTAMP(6) WITH TIME ZONE" gives base TIMESTAMP, args [6].
Declared parse(std::string_view text) {
    Declared d;
    size_t i = 0;
    bool blank = false;
    for (; i < text.size() && text[i] != '('; ++i) {
        char c = text[i];
        // Blanks are collapsed rather than copied. A blank only sets a flag once the name has
        // started, so leading and trailing blanks vanish and "  long   raw " becomes "LONG RAW".
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = !d.base.empty();
            continue;
        }
        if (blank)
            d.base += ' ';
        blank = false;
        d.base += cp932::upperAscii(c);
    }
    if (i < text.size()) {
        int value = 0;
        bool digits = false;
        bool negative = false;
        // Characters other than digits, a leading '-' and ',' are skipped, so "VARCHAR2(20 CHAR)"
        // gives [20].
        for (++i; i < text.size() && text[i] != ')'; ++i) {
            char c = text[i];
            if (c >= '0' && c <= '9') {
                // Once the value reaches 100000, further digits are dropped, which keeps int from
                // overflowing: "1234567" reads as 123456.
                if (value < 100000)
                    value = value * 10 + (c - '0');
                digits = true;
            } else if (c == '-' && !digits) {
                negative = true;
            } else if (c == ',') {
                // An empty slot before a comma counts as 0: "NUMBER(*,2)" gives [0, 2].
                d.args.push_back(digits ? (negative ? -value : value) : 0);
                value = 0;
                digits = negative = false;
            }
        }
        // A trailing slot with no digits adds nothing, so "(5,)" gives [5].
        if (digits)
            d.args.push_back(negative ? -value : value);
    }
    return d;
}

bool has(const std::string& s, std::string_view part) {
    return s.find(part) != std::string::npos;
}

bool isIntegerName(const std::string& b) {
    return b == "INTEGER" || b == "INT" || b == "SMALLINT" || b == "BIGINT" || b == "TINYINT" ||
           b == "MEDIUMINT" || b == "INT2" || b == "INT8" || b == "UNSIGNED BIG INT";
}

bool isNumberName(const std::string& b) {
    return b == "NUMBER" || b == "NUMERIC" || b == "DECIMAL" || b == "DEC";
}

bool isFloatName(const std::string& b) {
    // Substring tests, so "FLOAT", "DOUBLE PRECISION" and "REAL" all match.
    return has(b, "REAL") || has(b, "FLOA") || has(b, "DOUB");
}

bool isBinaryName(const std::string& b) {
    return has(b, "BLOB") || b == "RAW" || b == "LONG RAW" || b == "BINARY" || b == "VARBINARY";
}

bool isDateName(const std::string& b) {
    return b == "DATE" || b == "DATETIME" || b.starts_with("TIMESTAMP");
}

} // namespace

// Order matters. The binary test comes first, so any name containing BLOB is binary. The integer
// names come before NUMBER, and the float substrings are only tried once neither matched.
int typeCodeOfDeclared(std::string_view declared) {
    Declared d = parse(declared);
    if (d.base.empty())
        return 0;
    if (isBinaryName(d.base))
        return typecode::LongBinary;
    if (isDateName(d.base))
        return typecode::Date;
    if (isIntegerName(d.base))
        return typecode::LongInteger;
    // NUMBER with a precision and no positive scale is whole: NUMBER(9) and NUMBER(9,0) give
    // LongInteger, while NUMBER(9,2) and bare NUMBER give Double.
    if (isNumberName(d.base))
        return !d.args.empty() && (d.args.size() < 2 || d.args[1] <= 0) ? typecode::LongInteger
                                                                        : typecode::Double;
    if (isFloatName(d.base))
        return typecode::Double;
    return typecode::Text;
}

bool isIntegerType(std::string_view declared) {
    return isIntegerName(parse(declared).base);
}

bool hasArguments(std::string_view declared) {
    return !parse(declared).args.empty();
}

// Missing numbers fall back to per-type defaults through `arg`: VARCHAR2 4000, CHAR 1, RAW 2000.
OracleColumnType oracleColumnType(std::string_view declared) {
    Declared d = parse(declared);
    const std::string& b = d.base;
    auto arg = [&](size_t k, int otherwise) { return k < d.args.size() ? d.args[k] : otherwise; };
    OracleColumnType t;
    if (b.empty() || b == "TEXT" || b == "VARCHAR" || b == "VARCHAR2" || b == "CHARACTER VARYING" ||
        b == "NVARCHAR") {
        t.name = "VARCHAR2";
        t.length = arg(0, 4000);
    } else if (b == "NVARCHAR2") {
        t.name = b;
        t.length = arg(0, 4000);
    } else if (b == "CHAR" || b == "CHARACTER" || b == "NCHAR") {
        t.name = b == "NCHAR" ? "NCHAR" : "CHAR";
        t.length = arg(0, 1);
    } else if (b == "CLOB" || b == "NCLOB" || b == "BLOB") {
        t.name = b;
        t.length = 4000;
    } else if (isIntegerName(b)) {
        t.name = "NUMBER";
        t.length = 22;
        t.scale = 0;
    } else if (isNumberName(b)) {
        t.name = "NUMBER";
        t.length = 22;
        if (!d.args.empty()) {
            t.precision = d.args[0];
            t.scale = arg(1, 0);
        }
    } else if (isFloatName(b)) {
        t.name = "FLOAT";
        t.length = 22;
        // REAL defaults to precision 63 and the other float names to 126, unless a number is
        // given.
        t.precision = arg(0, b == "REAL" ? 63 : 126);
    } else if (b == "DATE" || b == "DATETIME") {
        t.name = "DATE";
        t.length = 7;
    } else if (b.starts_with("TIMESTAMP")) {
        // The digit count is put into the name and the scale: TIMESTAMP(3) gives "TIMESTAMP(3)",
        // length 11, scale 3, and bare TIMESTAMP gives 6.
        int digits = arg(0, 6);
        t.name = "TIMESTAMP(" + std::to_string(digits) + ")";
        t.length = 11;
        t.scale = digits;
    } else if (b == "RAW") {
        t.name = b;
        t.length = arg(0, 2000);
    } else {
        // Unknown names keep their normalized text, with the first number (or 0) as length.
        t.name = b;
        t.length = arg(0, 0);
    }
    return t;
}

} // namespace tarnwick::oracle::sqlite
