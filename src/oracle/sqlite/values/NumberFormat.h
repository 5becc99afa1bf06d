#pragma once
// Numbers as Oracle writes and reads them as text.
//
// numberText(): the text form of TO_CHAR(n) without a model and of every
// number a query returns: no leading zero before the point (".5", "-.25"),
// no trailing zeros, positional while that takes at most 40 characters,
// else "1.5E+50". A double holds about 15 significant decimal digits (an
// Oracle NUMBER 38), so a double is written with at most 15: 0.1 + 0.2
// reads ".3" as in Oracle, 1/3 ".333333333333333" (Oracle: 40 digits).
// writeNumberText() writes the same at `out` (room for 48 bytes).
//
// formatNumber(): TO_CHAR(n, model) with the elements 9 0 , . G D $ L S MI
// PR FM (G and D are "," and ".", L is "￥"). Without S, MI or PR one
// position is added in front for the sign ("-" just before the first
// figure, else a blank); a value with more integer digits than the model
// gives "#" in every position. FM drops leading and trailing blanks and the
// trailing zeros of "9" decimals.
// parseNumber(): TO_NUMBER(text[, model]): blanks around, a sign, digits, a
// point and an exponent; with a model also its group separators, currency
// symbols and MI/PR/S signs, and no more integer digits than it has.
// Failures throw NumberFormatError (Japanese message).
// Pure functions; any thread.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace tarnwick::oracle::sqlite {

class NumberFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string numberText(double value);
char* writeNumberText(char* out, double value);

std::string formatNumber(double value, std::string_view model);

// An integer where the text has neither point nor exponent and fits.
using ParsedNumber = std::variant<std::int64_t, double>;
ParsedNumber parseNumber(std::string_view text, std::string_view model = {});

} // namespace tarnwick::oracle::sqlite
