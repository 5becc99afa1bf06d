#include "SqliteResult.h"

#include "Cp932Utf8.h"
#include "DateFormat.h"
#include "DateSubtype.h"
#include "LongNumbers.h"
#include "NumberFormat.h"
#include "OracleTypes.h"
#include "SqliteConnection.h"
#include "TextEncodingUtf8.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tarnwick::oracle::sqlite {
namespace {

// A double with at most four decimals and a magnitude from 1 to 1e15 (an
// amount, a price) in plain decimals, without the general algorithm; the
// digits read back as the same double, so they are those of the shortest
// form. Nullptr when the value is not of that kind.
char* writeShortDecimal(char* out, double d) {
    static constexpr double Scale[] = {1, 10, 100, 1000, 10000};
    double magnitude = std::fabs(d);
    if (!(magnitude >= 1 && magnitude < 1e15))
        return nullptr;
    for (int k = 0; k <= 4; ++k) {
        double scaled = d * Scale[k];
        if (std::fabs(scaled) >= 1e15)
            return nullptr;
        double whole = std::nearbyint(scaled);
        if (whole / Scale[k] != d)
            continue;
        char digits[24];
        char* end =
            std::to_chars(digits, digits + sizeof digits, static_cast<long long>(std::fabs(whole)))
                .ptr;
        size_t count = static_cast<size_t>(end - digits);
        char* o = out;
        if (d < 0)
            *o++ = '-';
        size_t integral = count - static_cast<size_t>(k);
        std::memcpy(o, digits, integral);
        o += integral;
        if (k > 0) {
            *o++ = '.';
            std::memcpy(o, digits + integral, static_cast<size_t>(k));
            o += k;
        }
        return o;
    }
    return nullptr;
}

// Integers in full; other numbers as Oracle writes them (NumberFormat.h),
// a long number (LongNumbers.h) with all its digits. Writes at most
// NumberRoom bytes; returns their end.
constexpr size_t NumberRoom = 96;
char* writeNumber(char* buf, sqlite3_value* value, int type) {
    char* end;
    if (type == SQLITE_INTEGER) {
        end = std::to_chars(buf, buf + 40, sqlite3_value_int64(value)).ptr;
    } else {
        double d = sqlite3_value_double(value);
        if (auto exact = LongNumbers::find(d); exact && exact->size() <= NumberRoom)
            return std::copy(exact->begin(), exact->end(), buf);
        end = writeShortDecimal(buf, d);
        if (!end)
            end = writeNumberText(buf, d);
    }
    return end;
}

// appendCell()'s output into the live row's RowStore, and into a Value.
struct RowStoreOut {
    RowStore& store;
    char* room(size_t bound) { return store.bytes().room(bound); }
    void endCell(ValueKind kind, size_t length) {
        store.bytes().advance(length);
        store.endCell(kind);
    }
};

struct ValueOut {
    Value& value;
    char* room(size_t bound) {
        value.bytes.resize(bound);
        return value.bytes.data();
    }
    void endCell(ValueKind kind, size_t length) {
        value.kind = kind;
        value.bytes.resize(length);
    }
};

} // namespace

SqliteResult::SqliteResult(SqliteConnection& connection, sqlite3_stmt* statement,
                           size_t keptBytesLimit)
    : connection_(connection), clientSet_(connection.clientSet()),
      shiftJis_(clientSet_.kind() == TextEncoding::Kind::ShiftJis), statement_(statement),
      fields_(sqlite3_column_count(statement)), liveRow_(static_cast<size_t>(fields_)),
      kept_(static_cast<size_t>(fields_), keptBytesLimit) {
    try {
        stepLive();
    } catch (...) {
        sqlite3_finalize(statement_);
        throw;
    }
    if (!eof_) {
        connection_.startedLive(this);
        live_ = true;
    }
    for (int k = 0; k < fields_; ++k) {
        const char* name = sqlite3_column_name(statement_, k);
        names_.push_back(name ? fromUtf8(connection_.clientSet(), name) : std::string());
        const char* declared = sqlite3_column_decltype(statement_, k);
        int code = declared ? typeCodeOfDeclared(declared) : 0;
        if (!eof_) {
            switch (sqlite3_column_type(statement_, k)) {
            case SQLITE_BLOB:
                code = typecode::LongBinary;
                break;
            case SQLITE_INTEGER:
                if (code == 0)
                    code = typecode::LongInteger;
                break;
            case SQLITE_FLOAT:
                if (code == 0)
                    code = typecode::Double;
                break;
            case SQLITE_TEXT:
                if (code == 0 &&
                    sqlite3_value_subtype(sqlite3_column_value(statement_, k)) == DateSubtype)
                    code = typecode::Date;
                break;
            default:
                break;
            }
        }
        types_.push_back(code ? code : typecode::Text);
    }
}

SqliteResult::~SqliteResult() {
    if (live_)
        connection_.endedLive(this);
    sqlite3_finalize(statement_);
}

void SqliteResult::endStatement() {
    sqlite3_reset(statement_); // ends its read of the database at once
    if (live_)
        connection_.endedLive(this);
    live_ = false;
    // Every row is read or kept as text: its long numbers are not needed.
    LongNumbers::releaseIfIdle(sqlite3_db_handle(statement_));
}

void SqliteResult::keepRest() noexcept {
    try {
        recordCount();
    } catch (const std::exception& error) {
        failure_ = error.what();
    }
}

void SqliteResult::throwIfFailed() const {
    if (!failure_.empty())
        throw DatabaseError(failure_);
}

void SqliteResult::checkField(int field) const {
    if (field < 0 || field >= fields_)
        throw DatabaseError(cp932::toCp932("結果セットに列 " + std::to_string(field) +
                                           " はありません（列は " + std::to_string(fields_) +
                                           " 個です）。"));
}

std::string SqliteResult::fieldName(int field) const {
    checkField(field);
    return names_[static_cast<size_t>(field)];
}

int SqliteResult::fieldType(int field) const {
    checkField(field);
    return types_[static_cast<size_t>(field)];
}

void SqliteResult::fail(int rc) {
    eof_ = true;
    fromKept_ = false;
    kept_.release();
    connection_.raise(rc); // reads the message before the statement is reset
}

void SqliteResult::stepLive() {
    liveRowReady_ = false;
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return;
    if (rc == SQLITE_DONE) {
        eof_ = true;
        total_ = position_;
        endStatement();
        return;
    }
    try {
        fail(rc);
    } catch (...) {
        endStatement();
        throw;
    }
}

void SqliteResult::moveNext() {
    throwIfFailed();
    if (eof_)
        return;
    ++position_;
    if (!fromKept_) {
        stepLive();
        return;
    }
    kept_.next();
    if (position_ >= total_) {
        eof_ = true;
        kept_.release();
    }
}

std::int64_t SqliteResult::recordCount() {
    throwIfFailed();
    if (total_ >= 0)
        return total_;
    // Live on a row: keep it and every row after it.
    kept_.release();
    std::int64_t rows = 0;
    try {
        for (int rc = SQLITE_ROW; rc != SQLITE_DONE; rc = sqlite3_step(statement_)) {
            if (rc != SQLITE_ROW)
                fail(rc);
            for (int k = 0; k < fields_; ++k)
                appendCell(kept_, k);
            kept_.endRow();
            ++rows;
        }
    } catch (...) {
        eof_ = true;
        kept_.release();
        endStatement();
        throw;
    }
    endStatement();
    total_ = position_ + rows;
    fromKept_ = true;
    liveRowReady_ = false;
    return total_;
}

template <class Out> void SqliteResult::appendCell(Out& out, int field) const {
    // One value handle per cell: cheaper than a sqlite3_column_* call per
    // property.
    sqlite3_value* value = sqlite3_column_value(statement_, field);
    int type = sqlite3_value_type(value);
    switch (type) {
    case SQLITE_NULL:
        out.room(0);
        out.endCell(ValueKind::Null, 0);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        char digits[NumberRoom];
        auto length = static_cast<size_t>(writeNumber(digits, value, type) - digits);
        std::memcpy(out.room(length), digits, length);
        out.endCell(ValueKind::Number, length);
        return;
    }
    case SQLITE_BLOB: {
        const void* p = sqlite3_value_blob(value);
        auto length = static_cast<size_t>(sqlite3_value_bytes(value));
        char* room = out.room(length);
        if (length > 0)
            std::memcpy(room, p, length);
        out.endCell(ValueKind::Binary, length);
        return;
    }
    default:
        break;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
    std::string_view text(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(value)));
    if (types_[static_cast<size_t>(field)] == typecode::Date) {
        if (auto date = parseIsoDate(text)) {
            writeIsoText(*date, out.room(19));
            out.endCell(ValueKind::Date, 19);
            return;
        }
    }
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    text = text.substr(0, end);
    // Shift-JIS, the common set, without the dispatch.
    out.endCell(ValueKind::Text,
                shiftJis_
                    ? cp932::writeCp932(out.room(end), text)
                    : writeFromUtf8(clientSet_, out.room(maxFromUtf8(clientSet_, end)), text));
}

void SqliteResult::convertLiveRow() {
    if (liveRowReady_)
        return;
    liveRow_.clear();
    RowStoreOut out{liveRow_};
    for (int k = 0; k < fields_; ++k)
        appendCell(out, k);
    liveRowReady_ = true;
}

Value SqliteResult::value(int field) const {
    checkField(field);
    throwIfFailed();
    if (eof_)
        throw DatabaseError(
            cp932::toCp932("現在の行がありません。結果セットの最後の行を過ぎています。"));
    if (fromKept_) {
        kept_.readRow(keptCells_);
        const CellView& cell = keptCells_[static_cast<size_t>(field)];
        return {cell.kind, std::string(cell.bytes)};
    }
    Value v;
    ValueOut out{v};
    appendCell(out, field);
    return v;
}

void SqliteResult::readRow(std::vector<CellView>& cells) {
    throwIfFailed();
    if (eof_)
        throw DatabaseError(
            cp932::toCp932("現在の行がありません。結果セットの最後の行を過ぎています。"));
    cells.resize(static_cast<size_t>(fields_));
    if (fromKept_) {
        kept_.readRow(cells);
        return;
    }
    convertLiveRow();
    for (int k = 0; k < fields_; ++k)
        cells[static_cast<size_t>(k)] = liveRow_.cell(0, static_cast<size_t>(k));
}

} // namespace tarnwick::oracle::sqlite
