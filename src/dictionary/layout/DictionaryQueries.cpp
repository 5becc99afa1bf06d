#include "DictionaryQueries.h"

#include "Cp932Bytes.h"

namespace tarnwick::dictionary {

namespace {

// The index kind of a column is the greatest UNIQUENESS over the owner's
// indexes of the table that hold it. The index is joined on owner and name,
// since index names are unique only within an owner. COALESCE keeps the
// concatenations non-null on SQLite, where NULL || 'x' is NULL; on Oracle
// it changes nothing (a null there concatenates as empty).
constexpr std::string_view ColumnQueryText =
    "SELECT C.TABLE_NAME, MAX(C.COLUMN_NAME),"
    " MAX(COALESCE(IND_COLUMNS.UNIQUENESS, ' ')) UNIQUEKEY,"
    " MAX(CASE WHEN C.NULLABLE = 'N' THEN 'NOT NULL' ELSE 'NULL' END) NULLFLG,"
    " MAX(COALESCE(C.DATA_TYPE, '') || '(' ||"
    " COALESCE(CAST(COALESCE(C.DATA_PRECISION, C.DATA_LENGTH) AS VARCHAR(40)), '') || ')')"
    " DATATYPE,"
    " C.COLUMN_ID"
    " FROM COLS C LEFT OUTER JOIN"
    " (SELECT IC.TABLE_NAME, IC.COLUMN_NAME, I.UNIQUENESS"
    " FROM ALL_IND_COLUMNS IC LEFT OUTER JOIN ALL_INDEXES I"
    " ON I.OWNER = IC.INDEX_OWNER AND I.INDEX_NAME = IC.INDEX_NAME"
    " WHERE IC.TABLE_NAME = :1 AND IC.TABLE_OWNER = :2) IND_COLUMNS"
    " ON IND_COLUMNS.TABLE_NAME = C.TABLE_NAME AND IND_COLUMNS.COLUMN_NAME = C.COLUMN_NAME"
    " WHERE C.TABLE_NAME = :3"
    " GROUP BY C.TABLE_NAME, C.COLUMN_ID"
    " ORDER BY C.COLUMN_ID";

// The user's id is looked up once, and the pool view is ordered by one of
// its own columns: an engine that keeps the statements in that order (the
// SQLite engine's history does) reads them in order instead of sorting their
// texts. One user's rows come in the same order as ordered by user name and
// then load time.
constexpr std::string_view StatementListQueryText =
    "SELECT COALESCE(A.FIRST_LOAD_TIME, '') || ' -> ' || COALESCE(A.SQL_TEXT, '') MIX_TEXT,"
    " A.SQL_TEXT"
    " FROM SYS.V_$SQLAREA A"
    " WHERE A.PARSING_USER_ID = (SELECT U.USER_ID FROM ALL_USERS U WHERE U.USERNAME = :1)"
    " ORDER BY A.FIRST_LOAD_TIME DESC";

} // namespace

std::string logonUserName(std::string_view userPassword) {
    const size_t slash = userPassword.find('/');
    if (slash == std::string_view::npos)
        return {};
    return cp932::upperAscii(userPassword.substr(0, slash));
}

Query tableListQuery() {
    return {"SELECT TNAME FROM TAB ORDER BY TNAME", {}};
}

Query columnQuery(std::string_view tableName, std::string_view ownerName) {
    return {std::string(ColumnQueryText),
            {std::string(tableName), std::string(ownerName), std::string(tableName)}};
}

Query userListQuery() {
    return {"SELECT USERNAME FROM ALL_USERS ORDER BY USERNAME", {}};
}

Query statementListQuery(std::string_view userName) {
    return {std::string(StatementListQueryText), {std::string(userName)}};
}

} // namespace tarnwick::dictionary
