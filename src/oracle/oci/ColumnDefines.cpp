#include "ColumnDefines.h"

#include <algorithm>
#include <iterator>

namespace tarnwick::oracle::oci {

namespace {

// How the buffer width follows from the described size.
enum class Width {
    Fixed,       // `bytes`
    Bytes,       // the described size, at least 1
    Characters,  // the described size in characters of the session
    TextAtLeast, // as Characters, at least `bytes`
};

struct Rule {
    ub2 dataType;
    ub2 defineType;
    Width width;
    sb4 bytes;
    ValueKind kind;
    int typeCode;
    const char* marker;
};

constexpr Rule Rules[] = {
    {SQLT_NUM, SQLT_VNU, Width::Fixed, 22, ValueKind::Number, typecode::LongInteger, nullptr},
    {SQLT_BFLOAT, SQLT_BFLOAT, Width::Fixed, 4, ValueKind::Number, typecode::Double, nullptr},
    {SQLT_IBFLOAT, SQLT_BFLOAT, Width::Fixed, 4, ValueKind::Number, typecode::Double, nullptr},
    {SQLT_BDOUBLE, SQLT_BDOUBLE, Width::Fixed, 8, ValueKind::Number, typecode::Double, nullptr},
    {SQLT_IBDOUBLE, SQLT_BDOUBLE, Width::Fixed, 8, ValueKind::Number, typecode::Double, nullptr},
    {SQLT_DAT, SQLT_DAT, Width::Fixed, 7, ValueKind::Date, typecode::Date, nullptr},
    {SQLT_DATE, SQLT_DAT, Width::Fixed, 7, ValueKind::Date, typecode::Date, nullptr},
    {SQLT_TIMESTAMP, SQLT_CHR, Width::Fixed, 64, ValueKind::Date, typecode::Date, nullptr},
    {SQLT_TIMESTAMP_TZ, SQLT_CHR, Width::Fixed, 64, ValueKind::Date, typecode::Date, nullptr},
    {SQLT_TIMESTAMP_LTZ, SQLT_CHR, Width::Fixed, 64, ValueKind::Date, typecode::Date, nullptr},
    {SQLT_INTERVAL_YM, SQLT_CHR, Width::Fixed, 64, ValueKind::Text, typecode::Text, nullptr},
    {SQLT_INTERVAL_DS, SQLT_CHR, Width::Fixed, 64, ValueKind::Text, typecode::Text, nullptr},
    {SQLT_RID, SQLT_CHR, Width::TextAtLeast, 128, ValueKind::Text, typecode::Text, nullptr},
    {SQLT_RDD, SQLT_CHR, Width::TextAtLeast, 128, ValueKind::Text, typecode::Text, nullptr},
    {SQLT_BIN, SQLT_BIN, Width::Bytes, 0, ValueKind::Binary, typecode::LongBinary, nullptr},
    {SQLT_LBI, SQLT_BIN, Width::Fixed, LongValueBytes, ValueKind::Binary, typecode::LongBinary,
     nullptr},
    {SQLT_BLOB, SQLT_BIN, Width::Fixed, LongValueBytes, ValueKind::Binary, typecode::LongBinary,
     nullptr},
    {SQLT_LNG, SQLT_CHR, Width::Fixed, LongValueBytes, ValueKind::Text, typecode::Text, nullptr},
    {SQLT_CLOB, SQLT_CHR, Width::Fixed, LongValueBytes, ValueKind::Text, typecode::Text, nullptr},
    {SQLT_CHR, SQLT_CHR, Width::Characters, 0, ValueKind::Text, typecode::Text, nullptr},
    {SQLT_AFC, SQLT_CHR, Width::Characters, 0, ValueKind::Text, typecode::Text, nullptr},
    {SQLT_BFILE, SQLT_BFILE, Width::Fixed, sizeof(void*), ValueKind::Text, typecode::Object,
     "#BFILE#"},
    {SQLT_NTY, SQLT_NTY, Width::Fixed, 0, ValueKind::Text, typecode::Object, nullptr},
    {SQLT_REF, SQLT_REF, Width::Fixed, 0, ValueKind::Text, typecode::Object, nullptr},
};

// Anything not in the table: the server's text.
constexpr Rule Otherwise = {
    0, SQLT_CHR, Width::TextAtLeast, 64, ValueKind::Text, typecode::Text, nullptr};

} // namespace

ColumnDefine columnDefineFor(ub2 dataType, ub2 dataSize, int scale, bool utf8) {
    const auto found = std::find_if(std::begin(Rules), std::end(Rules),
                                    [&](const Rule& r) { return r.dataType == dataType; });
    const Rule& rule = found == std::end(Rules) ? Otherwise : *found;
    const sb4 characters = static_cast<sb4>(dataSize) * (utf8 ? 3 : 2);
    ColumnDefine define;
    define.defineType = rule.defineType;
    define.kind = rule.kind;
    define.typeCode = rule.typeCode;
    define.marker = rule.marker;
    define.locators = rule.defineType == SQLT_BFILE;
    define.objectKind = rule.defineType == SQLT_NTY || rule.defineType == SQLT_REF;
    switch (rule.width) {
    case Width::Fixed:
        define.width = rule.bytes;
        break;
    case Width::Bytes:
        define.width = std::max<sb4>(dataSize, 1);
        break;
    case Width::Characters:
        define.width = std::clamp<sb4>(characters, 1, 32767);
        break;
    case Width::TextAtLeast:
        define.width = std::clamp<sb4>(characters, rule.bytes, 32767);
        break;
    }
    // NUMBER and FLOAT describe with scale -127; NUMBER(p) and INTEGER with
    // scale 0 (a negative scale rounds to tens: still integers).
    if (dataType == SQLT_NUM && (scale == -127 || scale > 0))
        define.typeCode = typecode::Double;
    return define;
}

} // namespace tarnwick::oracle::oci
