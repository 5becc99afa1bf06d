// Benchmark of the Oracle engine over the test double of the client library:
// a query of ROWS rows (a million by default) of 8 columns (three NUMBER, a
// DATE, four VARCHAR2), read to its end
// - "client calls alone": the same OCI calls the engine makes (prepare,
//   execute, describe, define into arrays of the engine's size, fetch to the
//   end), made directly on the double, which copies its prepared cells into
//   the arrays: the floor any engine pays on this double;
// - "engine, reading": openQuery, then readRow and moveNext on every row, as
//   the result worker reads;
// - "engine, count first": recordCount, then the same reading, as the
//   result worker does (it counts before it fills the grid); the rows it
//   counted are kept and read from memory.
// The engine's own cost is the difference to the floor, per row and per
// fetch call. Every figure is the median of five runs after a warm-up.
#include "OciDouble.h"
#include "OciEngine.h"
#include "OciLibrary.h"
#include "OciResult.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace tarnwick::oracle;
using namespace tarnwick::oracle::oci;
namespace dbl = ocidouble;

namespace {

using Clock = std::chrono::steady_clock;
const std::string Query = "SELECT ID, QTY, PRICE, CREATED, CODE, NAME, CITY, NOTE FROM ORDERS";

double medianSeconds(const std::function<void()>& work) {
    work();
    std::vector<double> seconds;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        work();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[2];
}

dbl::Reply orders(std::int64_t rows) {
    dbl::Reply r;
    r.columns = {{"ID", SQLT_NUM, 22, 10, 0},    {"QTY", SQLT_NUM, 22, 6, 0},
                 {"PRICE", SQLT_NUM, 22, 10, 2}, {"CREATED", SQLT_DAT, 7},
                 {"CODE", SQLT_AFC, 8},          {"NAME", SQLT_CHR, 30},
                 {"CITY", SQLT_CHR, 20},         {"NOTE", SQLT_CHR, 40}};
    for (int i = 0; i < 97; ++i)
        r.rows.push_back(
            {std::to_string(100000 + i * 7919), std::to_string(i % 50),
             std::to_string(i * 13) + "." + std::to_string(10 + i % 90),
             "2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + " 12:34:56",
             "C" + std::to_string(i % 1000) + "  ", "佐藤 customer " + std::to_string(i), "Tokyo",
             i % 5 == 0 ? dbl::Cell{} : dbl::Cell{"note about order number " + std::to_string(i)}});
    r.rowTotal = rows;
    return r;
}

// The engine's calls alone, made directly on the double. Returns fetch calls.
std::int64_t clientCallsAlone(const OciLibrary& oci, std::int64_t& rows) {
    OCIEnv* env = nullptr;
    oci.EnvNlsCreate(&env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                     dbl::Ja16SjisTildeId, dbl::Ja16SjisTildeId);
    OCIError* err = nullptr;
    OCIServer* server = nullptr;
    OCISvcCtx* svc = nullptr;
    OCISession* session = nullptr;
    oci.HandleAlloc(env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    oci.HandleAlloc(env, reinterpret_cast<void**>(&server), OCI_HTYPE_SERVER, 0, nullptr);
    oci.HandleAlloc(env, reinterpret_cast<void**>(&svc), OCI_HTYPE_SVCCTX, 0, nullptr);
    oci.HandleAlloc(env, reinterpret_cast<void**>(&session), OCI_HTYPE_SESSION, 0, nullptr);
    oci.ServerAttach(server, err, reinterpret_cast<const OraText*>("x"), 1, OCI_DEFAULT);
    oci.AttrSet(svc, OCI_HTYPE_SVCCTX, server, 0, OCI_ATTR_SERVER, err);
    oci.SessionBegin(svc, err, session, OCI_CRED_EXT, OCI_DEFAULT);

    OCIStmt* stmt = nullptr;
    oci.StmtPrepare2(svc, &stmt, err, reinterpret_cast<const OraText*>(Query.data()),
                     static_cast<ub4>(Query.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT);
    ub4 prefetch = ArrayRows;
    oci.AttrSet(stmt, OCI_HTYPE_STMT, &prefetch, 0, OCI_ATTR_PREFETCH_ROWS, err);
    oci.StmtExecute(svc, stmt, err, 0, 0, nullptr, nullptr, OCI_DEFAULT);
    struct Array {
        std::vector<char> data;
        std::vector<sb2> ind;
        std::vector<ub2> len, code;
    };
    const ub2 types[] = {SQLT_VNU, SQLT_VNU, SQLT_VNU, SQLT_DAT,
                         SQLT_CHR, SQLT_CHR, SQLT_CHR, SQLT_CHR};
    const sb4 widths[] = {22, 22, 22, 7, 16, 60, 40, 80};
    std::vector<Array> arrays(8);
    for (ub4 c = 0; c < 8; ++c) {
        void* param = nullptr;
        oci.ParamGet(stmt, OCI_HTYPE_STMT, err, &param, c + 1);
        ub2 type = 0;
        oci.AttrGet(param, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, err);
        oci.DescriptorFree(param, OCI_DTYPE_PARAM);
        Array& a = arrays[c];
        a.data.resize(static_cast<size_t>(widths[c]) * ArrayRows);
        a.ind.resize(ArrayRows);
        a.len.resize(ArrayRows);
        a.code.resize(ArrayRows);
        OCIDefine* define = nullptr;
        oci.DefineByPos(stmt, &define, err, c + 1, a.data.data(), widths[c], types[c], a.ind.data(),
                        a.len.data(), a.code.data(), OCI_DEFAULT);
    }
    std::int64_t calls = 0;
    rows = 0;
    for (;;) {
        const sword status = oci.StmtFetch2(stmt, err, ArrayRows, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
        ++calls;
        ub4 fetched = 0;
        oci.AttrGet(stmt, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROWS_FETCHED, err);
        rows += fetched;
        if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO)
            break;
    }
    oci.StmtRelease(stmt, err, nullptr, 0, OCI_DEFAULT);
    oci.SessionEnd(svc, err, session, OCI_DEFAULT);
    oci.ServerDetach(server, err, OCI_DEFAULT);
    oci.HandleFree(env, OCI_HTYPE_ENV);
    return calls;
}

long peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv) {
    const std::int64_t total = argc > 1 ? std::atoll(argv[1]) : 1000000;
    setenv(LibraryVariable, TARNWICK_OCI_DOUBLE, 1);
    dbl::script(Query, orders(total));
    const auto library = load({TARNWICK_OCI_DOUBLE});
    auto connection = open("bench:1521/x", "u/p");

    std::int64_t floorRows = 0;
    std::int64_t floorCalls = 0;
    const double floor = medianSeconds([&] { floorCalls = clientCallsAlone(*library, floorRows); });

    std::int64_t engineRows = 0;
    std::int64_t engineCalls = 0;
    std::vector<CellView> cells;
    std::size_t bytes = 0;
    const double reading = medianSeconds([&] {
        auto result = connection->openQuery(Query, {});
        engineRows = 0;
        for (; !result->eof(); result->moveNext()) {
            result->readRow(cells);
            bytes += cells[5].bytes.size();
            ++engineRows;
        }
        engineCalls = static_cast<OciResult&>(*result).fetchCalls();
    });

    const long rssBefore = peakRssMiB();
    std::int64_t counted = 0;
    const double countFirst = medianSeconds([&] {
        auto result = connection->openQuery(Query, {});
        counted = result->recordCount();
        for (; !result->eof(); result->moveNext()) {
            result->readRow(cells);
            bytes += cells[5].bytes.size();
        }
    });
    const long rssAfter = peakRssMiB();

    if (engineRows != total || floorRows != total || counted != total) {
        std::fprintf(stderr, "row counts differ: %lld %lld %lld\n",
                     static_cast<long long>(engineRows), static_cast<long long>(floorRows),
                     static_cast<long long>(counted));
        return 1;
    }
    const double perRowNs = (reading - floor) / static_cast<double>(total) * 1e9;
    const double perFetchUs = (reading - floor) / static_cast<double>(engineCalls) * 1e6;
    std::printf(
        "Oracle engine over the OCI test double: %lld rows of 8 columns (%zu name bytes read)\n",
        static_cast<long long>(total), bytes);
    std::printf("  %-34s %8.3f s   %6.1f ns/row\n", "client calls alone (floor)", floor,
                floor / static_cast<double>(total) * 1e9);
    std::printf("  %-34s %8.3f s   %6.1f ns/row\n", "engine, reading", reading,
                reading / static_cast<double>(total) * 1e9);
    std::printf("  %-34s %8.3f s   %6.1f ns/row\n", "engine, count first then reading", countFirst,
                countFirst / static_cast<double>(total) * 1e9);
    std::printf("  engine's own cost: %.1f ns per row, %.1f us per array fetch of %u rows\n",
                perRowNs, perFetchUs,
                static_cast<OciResult&>(*connection->openQuery(Query, {})).arrayRows());
    std::printf("  fetch calls: %lld (floor %lld)   goal: at most %lld for a million rows  %s\n",
                static_cast<long long>(engineCalls), static_cast<long long>(floorCalls),
                static_cast<long long>(2000 * total / 1000000),
                engineCalls * 1000000 <= 2000 * total ? "met" : "MISSED");
    std::printf("  peak memory: %ld MiB before counting, %ld MiB after (the counted rows are "
                "kept)\n",
                rssBefore, rssAfter);
    return 0;
}
