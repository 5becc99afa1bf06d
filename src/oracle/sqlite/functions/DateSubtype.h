#pragma once
// The SQLite subtype every engine function that returns a date gives its
// result (FunctionSupport.h, resultDate()), by which a result column
// without a declared type is still reported as a date. SQLite keeps the
// subtype only up to the query's own select list, not through a subquery.
// Constant; any thread.

namespace tarnwick::oracle::sqlite {

constexpr unsigned DateSubtype = 'D';

} // namespace tarnwick::oracle::sqlite
