// Benchmark of what Check and Execute do to the editor text before the first
// call into the database: PrepareStatement, then IsSelectStatement on the
// prepared statement, on a statement of 1 MB (by default) of CP932 SQL with
// line comments, block comments and CR LF line ends. Median of several runs
// after a warm-up; the goal is printed beside the figure.
#include "StatementPreparation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tarnwick::oracle;
using Clock = std::chrono::steady_clock;

std::string makeStatement(size_t bytes) {
    std::string sql = "-- \x88\xea\x97\x97 (list)\r\n/* \x8e\xd0\x88\xf5 */\r\nSELECT E.EMPNO\r\n";
    for (size_t i = 0; sql.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 4) {
        case 0:
            sql += "     , E.ENAME" + n + " AS \x8e\x81\x96\xbc" + n + " -- \x83\x5c\x81\x5b\r\n";
            break;
        case 1:
            sql += "     , NVL(E.SAL, 0) * 12 /* \x94\x4e\x8e\xfb */ AS S" + n + "\r\n";
            break;
        case 2:
            sql += "\t, DECODE(E.KIND, 'A--B', '\x95\x5c', NULL) K" + n + "\r\n";
            break;
        default:
            sql += "     , (SELECT MAX(X) FROM T" + n + " WHERE Y = E.Y) M" + n + "\r\n";
            break;
        }
    }
    sql += "  FROM EMP E\r\n WHERE E.DEPTNO = 10;\r\n";
    return sql;
}

} // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 1.0;
    const std::string text = makeStatement(static_cast<size_t>(megabytes * 1e6));

    constexpr int Runs = 21;
    std::vector<double> seconds;
    bool query = false;
    for (int run = 0; run <= Runs; ++run) {
        const auto start = Clock::now();
        const std::string statement = PrepareStatement(text);
        query = IsSelectStatement(statement);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (run > 0) // the first run warms up the allocator and caches
            seconds.push_back(elapsed);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("PrepareStatement + IsSelectStatement on %.2f MB (query: %s), median of %d runs\n",
                text.size() / 1e6, query ? "yes" : "no", Runs);
    std::printf("  %.2f ms   goal: under 10 ms per MB (%s)\n", median * 1e3,
                median * 1e3 < 10.0 * megabytes ? "met" : "MISSED");
    return 0;
}
