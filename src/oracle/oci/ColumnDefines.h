#pragma once
// How each described column type is defined for the array fetch: the
// external type asked of the server, the buffer width per row, the kind of
// value the interface gets, and the interface type code. Every column gets
// a define, so a query runs whatever its select list holds:
// - numbers as SQLT_VNU, BINARY_FLOAT as a 4-byte float, BINARY_DOUBLE as
//   a double;
// - DATE as 7 bytes; TIMESTAMP [WITH [LOCAL] TIME ZONE] as the server's
//   text in the session's "YYYY-MM-DD HH24:MI:SS" form, a date value;
// - intervals and ROWID/UROWID as the server's text;
// - RAW, LONG RAW and BLOB as bytes (the grid shows "#RAW#");
// - BFILE into locators that are never read, shown as a marker "#BFILE#";
// - objects, collections, XMLType and REFs cannot be defined without the
//   object cache: `objectKind` tells the caller to select a marker in their
//   place (ObjectColumns.h);
// - character types, LONG and CLOB as text; anything else as the server's
//   text.
// Pure functions. Thread: any.
#include "OciApi.h"
#include "Value.h"

namespace tarnwick::oracle::oci {

// Define size for LONG, CLOB, LONG RAW and BLOB values; longer ones are cut.
inline constexpr sb4 LongValueBytes = 8000;

struct ColumnDefine {
    ub2 defineType = SQLT_CHR;
    sb4 width = 0; // bytes per row
    ValueKind kind = ValueKind::Text;
    int typeCode = typecode::Text;
    // Not fetched as a value: every non-NULL cell shows this text.
    const char* marker = nullptr;
    // The define takes an array of locators (BFILE), not bytes.
    bool locators = false;
    // No define: the column is selected as a marker instead.
    bool objectKind = false;
};

// `dataSize` as described (bytes); `utf8`: the session speaks AL32UTF8 (or
// EUC-JP), so a character may take three bytes instead of two. `scale` decides the
// type code of a NUMBER.
ColumnDefine columnDefineFor(ub2 dataType, ub2 dataSize, int scale, bool utf8);

} // namespace tarnwick::oracle::oci
