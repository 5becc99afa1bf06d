#pragma once
// SQLite's declared column types read the way an Oracle server shows them.
//
// typeCodeOfDeclared() gives the interface's type code (table in Value.h)
// for a declared type, or 0 when nothing is declared (an expression column:
// the caller decides by its values). oracleColumnType() gives what the
// column dictionary shows: VARCHAR2(20) -> VARCHAR2, length 20;
// NUMBER(9,2) -> NUMBER, 22, precision 9, scale 2; INTEGER -> NUMBER, 22,
// scale 0; DATE -> DATE, 7; TEXT or no type -> VARCHAR2, 4000; BLOB -> BLOB,
// 4000; anything else its own name.
// Pure functions; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::oracle::sqlite {

int typeCodeOfDeclared(std::string_view declared);

struct OracleColumnType {
    std::string name;
    int length = 0;
    std::optional<int> precision;
    std::optional<int> scale;
};

OracleColumnType oracleColumnType(std::string_view declared);

// INTEGER and its SQLite kin (not NUMBER(p)).
bool isIntegerType(std::string_view declared);
// Whether the declared type gives numbers in parentheses: VARCHAR2(20).
bool hasArguments(std::string_view declared);

} // namespace tarnwick::oracle::sqlite
