#pragma once
// Text forms of the values an array fetch delivers in Oracle's own external
// formats, and the interface type code of a described column.
// Pure functions. Thread: any.
#include "OciApi.h"

#include <string>
#include <string_view>

namespace tarnwick::oracle::oci {

// Appends the text of a NUMBER given as its SQLT_VNU bytes (a length byte,
// then the exponent byte and the base-100 digits): "42", "-0.5", "123.45";
// beyond 40 integer digits or 40 leading fraction zeros "1.5E+45". An
// unreadable value gives "?".
void appendNumberText(std::string_view vnu, std::string& out);

// Appends "YYYY-MM-DD HH:MM:SS" of a 7-byte SQLT_DAT value (a year before 1
// with a leading '-').
void appendDateText(std::string_view dat, std::string& out);

// Appends the shortest text that reads back as `value`, with "E" for the
// exponent: "0.1", "1.5E+20", "Inf", "-Inf", "Nan".
void appendDoubleText(double value, std::string& out);
// The same for a BINARY_FLOAT: the shortest text that reads back as that
// float ("0.1", not the 0.10000000149011612 of its double).
void appendFloatText(float value, std::string& out);

// The interface type code (Value.h) of a column with this data type, scale
// (sb1, -127 for a floating NUMBER) and precision as the describe gives them.
int typeCodeOf(ub2 dataType, int precision, int scale);

} // namespace tarnwick::oracle::oci
