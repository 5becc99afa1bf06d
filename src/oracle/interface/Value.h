#pragma once
// Values and type codes that cross the database interface.
//
// Type codes follow the Oracle interface's numbering; the result grid relies
// only on the split at 11 (11 and above are shown as "#RAW#"):
//
//   code  kind          reported for
//   ----  ------------  ----------------------------------------------------
//      3  integer       (not reported by the engines; kept for the numbering)
//      4  long integer  INTEGER, NUMBER(p) and NUMBER(p,0)
//      6  single        (not reported)
//      7  double        REAL, FLOAT, NUMBER(p,s) with s > 0, NUMBER
//      8  date          DATE, TIMESTAMP (values of kind Date)
//      9  object        (not reported)
//     10  text          CHAR, VARCHAR2, NVARCHAR2, CLOB, TEXT and anything else
//     11  long binary   BLOB, RAW, LONG RAW, and columns holding binary values
//     12  long text     (not reported; LONG is reported as text)
//
// Text crosses the interface in the session's client character set (the
// edit buffer's: Shift-JIS unless the buffer is UTF-8 or EUC-JP): statement
// texts, bound values, field names, values and error texts alike, and error
// offsets count bytes of the statement in that set.
// Thread: plain values, any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::oracle {

namespace typecode {
constexpr int Integer = 3;
constexpr int LongInteger = 4;
constexpr int Single = 6;
constexpr int Double = 7;
constexpr int Date = 8;
constexpr int Object = 9;
constexpr int Text = 10;
constexpr int LongBinary = 11;
constexpr int LongText = 12;
} // namespace typecode

enum class ValueKind : std::uint8_t {
    Null,
    Text,   // the client set's bytes, character values without trailing blanks
    Number, // its ordinary text form, e.g. "42", "-0.5", "1.5E+20"
    Date,   // "YYYY-MM-DD HH:MM:SS" (the time part always present)
    Binary, // raw bytes
};

// One value, owning its bytes.
struct Value {
    ValueKind kind = ValueKind::Null;
    std::string bytes;

    bool isNull() const { return kind == ValueKind::Null; }
    friend bool operator==(const Value&, const Value&) = default;
};

// One cell of a result set's current row, without a copy: the bytes belong
// to the result set and stay valid until its next MoveNext() or its end.
struct CellView {
    ValueKind kind = ValueKind::Null;
    std::string_view bytes;
};

// Bound values travel beside the statement text, never spliced into it. The
// statement names them :1, :2, ... (accepted by every engine); the n-th
// value of the list is bound to :n. Values are text in the client set.
using BoundValues = std::vector<std::string>;

} // namespace tarnwick::oracle
