#include "FunctionSupport.h"

#include "Decimal.h"
#include "ExactNumber.h"
#include "LongNumbers.h"

#include "Cp932Utf8.h"
#include "DatabaseError.h"
#include "DateFormat.h"
#include "DateMath.h"
#include "DateSubtype.h"
#include "NumberFormat.h"

namespace tarnwick::oracle::sqlite {

void registerFunctions(sqlite3* db, std::span<const FunctionDef> functions, void* userData) {
    for (const FunctionDef& f : functions) {
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db, f.name, f.args, flags, userData, f.call, nullptr,
                                       nullptr, nullptr) != SQLITE_OK)
            throw DatabaseError(
                cp932::toCp932(std::string("関数 ") + f.name + " を登録できません。"));
    }
}

bool isNull(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}

std::string_view rawText(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

std::string textOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT: {
        double d = sqlite3_value_double(v);
        if (auto exact = LongNumbers::find(d))
            return *exact;
        return numberText(d);
    }
    default:
        return std::string(rawText(v));
    }
}

std::optional<DateTime> dateOf(sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    return parseIsoDate(rawText(v));
}

std::optional<Number> numberOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return Number{true, sqlite3_value_int64(v), 0};
    case SQLITE_FLOAT: {
        double d = sqlite3_value_double(v);
        if (auto exact = LongNumbers::find(d))
            return Number{false, 0, d, std::move(*exact)};
        return Number{false, 0, d};
    }
    case SQLITE_TEXT: {
        ParsedNumber parsed;
        try {
            parsed = parseNumber(rawText(v));
        } catch (const NumberFormatError&) {
            return std::nullopt;
        }
        if (const auto* i = std::get_if<std::int64_t>(&parsed))
            return Number{true, *i, 0};
        // A number with more digits than a double keeps: exact, not rounded.
        if (!fitsExactly(rawText(v)))
            if (auto exact = Decimal::parse(rawText(v)))
                return numberOfDecimal(*exact);
        return Number{false, 0, std::get<double>(parsed)};
    }
    default:
        return std::nullopt;
    }
}

void resultText(sqlite3_context* ctx, std::string_view text) {
    if (text.empty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void resultDate(sqlite3_context* ctx, const DateTime& d) {
    std::string text = storedText(d);
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_result_subtype(ctx, DateSubtype);
}

void resultNumber(sqlite3_context* ctx, const Number& n) {
    if (!n.longText.empty()) {
        sqlite3* db = sqlite3_context_db_handle(ctx);
        auto standing = LongNumbers::remember(db, n.real, n.longText);
        if (!standing && LongNumbers::full(db))
            return resultError(ctx,
                               "有効数字15桁を超える値が一つの接続で " +
                                   std::to_string(LongNumbers::MaxPerConnection) +
                                   " 個を超えたため、組み込みエンジンはこの文を実行できません。");
        if (!standing)
            return resultError(ctx, tooManyDigitsMessage("値 " + n.longText + " "));
        return sqlite3_result_double(ctx, *standing);
    }
    if (n.integral)
        sqlite3_result_int64(ctx, n.integer);
    else
        sqlite3_result_double(ctx, n.real);
}

void resultError(sqlite3_context* ctx, const std::string& message) {
    sqlite3_result_error(ctx, message.data(), static_cast<int>(message.size()));
}

std::string invalidNumberMessage(std::string_view text) {
    return "数値が無効です: \"" + std::string(text) + "\" (invalid number)。";
}

} // namespace tarnwick::oracle::sqlite
