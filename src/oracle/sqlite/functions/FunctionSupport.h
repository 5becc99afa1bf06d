#pragma once
// What the engine's SQL functions share: reading SQLite values the way
// Oracle reads them, writing results the way Oracle gives them, and
// registering a table of functions.
//
// - dateOf(): a value is a date when it carries DateSubtype or is text that
//   reads as an ISO date (DateFormat.h); nothing else is.
// - numberOf(): integers and reals, and text that reads as a number; not a
//   date, a blob or other text. A double that stands for a longer exact
//   value (LongNumbers.h), and text with more significant digits than a
//   double keeps, give that exact value in longText.
// - textOf(): the text Oracle would convert a value to: numbers in
//   numberText() form, text as it stands.
// - resultText(): a zero-length result is NULL, as in Oracle.
// - resultDate(): storedText() with DateSubtype.
// - resultNumber(): a number with longText is kept in LongNumbers; where it
//   cannot be (see there), the statement fails with a Japanese message.
// Thread: the connection's.
#include "DateTime.h"
#include "Number.h"

#include <cstdint>
#include <optional>
#include <span>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace tarnwick::oracle::sqlite {

struct FunctionDef {
    const char* name;
    int args;
    bool deterministic;
    void (*call)(sqlite3_context*, int, sqlite3_value**);
};

// Throws DatabaseError when a function cannot be registered.
void registerFunctions(sqlite3* db, std::span<const FunctionDef> functions,
                       void* userData = nullptr);

bool isNull(sqlite3_value* v);
// The value's bytes as SQLite keeps them (UTF-8 text).
std::string_view rawText(sqlite3_value* v);
std::string textOf(sqlite3_value* v);
std::optional<DateTime> dateOf(sqlite3_value* v);
std::optional<Number> numberOf(sqlite3_value* v);

void resultText(sqlite3_context* ctx, std::string_view text);
void resultDate(sqlite3_context* ctx, const DateTime& date);
void resultNumber(sqlite3_context* ctx, const Number& n);
void resultError(sqlite3_context* ctx, const std::string& message);

// Runs body(); any std::exception it throws (a DateFormatError, a
// NumberFormatError, ...) becomes the statement's error, with its text.
template <class F> void guarded(sqlite3_context* ctx, F body) {
    try {
        body();
    } catch (const std::exception& e) {
        resultError(ctx, e.what());
    }
}

// A number rounded (or truncated) to `places` decimal places (negative:
// left of the point) on its decimal digits, as Oracle's NUMBER: 2.675 to
// two places is 2.68 although the double is a hair below.
Number roundToPlaces(const Number& n, int places, bool truncate);

// Japanese messages shared by the functions.
std::string invalidNumberMessage(std::string_view text);

} // namespace tarnwick::oracle::sqlite
