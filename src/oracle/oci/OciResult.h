#pragma once
// The result set of one query: described once, defined into column arrays
// and fetched in arrays of ArrayRows rows (at least MinArrayRows where rows
// are wide), with as many rows prefetched at execute, so a million rows cost
// about a thousand round trips.
//
// Each fetched array is turned at once into the interface's text forms and
// kept as a batch; the current row's cells are views into it. Reading on
// keeps one batch and reuses its memory. recordCount() fetches the rest of
// the result into further batches and keeps them, so the rows it counted are
// read from memory afterwards and never travel twice; that keeps the whole
// remaining result in memory (about its text size plus 5 bytes a cell).
//
// A query that locks its rows (SELECT ... FOR UPDATE) was preceded by a
// savepoint of its own name; releasing the result rolls back to it, which
// frees the locks and keeps what the session had done before the query.
// The execution and the fetches may be ended by a stop; the release is
// not, and runs with a call timeout.
// Thread: under the call lock.
#include "Engine.h"
#include "OciStatement.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::oracle::oci {

inline constexpr ub4 ArrayRows = 1000;
inline constexpr ub4 MinArrayRows = 500;
// Column arrays of one fetch above this size are cut to MinArrayRows rows.
inline constexpr size_t ArrayBudgetBytes = 32u << 20;

// Thrown by the constructor when the query selects columns that cannot be
// defined (objects, collections, XMLType, REFs): their names and markers,
// for a query that selects the markers in their place.
struct ObjectColumnsFound {
    std::vector<std::string> names;   // every column, CP932
    std::vector<std::string> markers; // per column: empty, or "#TYPE#"
};

class OciResult final : public EngineResult {
public:
    // Executes the prepared query and fetches its first array. `savepoint`:
    // taken before the query, rolled back to at release (empty: none).
    OciResult(std::unique_ptr<OciStatement> statement, std::string savepoint);
    ~OciResult() override;

    int fieldCount() const override { return static_cast<int>(columns_.size()); }
    std::string fieldName(int field) const override;
    int fieldType(int field) const override;
    bool eof() const override { return batches_.empty(); }
    void moveNext() override;
    std::int64_t recordCount() override;
    Value value(int field) const override;
    void readRow(std::vector<CellView>& cells) override;

    // Fetch calls made so far (for the benchmark and tests).
    std::int64_t fetchCalls() const { return fetchCalls_; }
    ub4 arrayRows() const { return arrayRows_; }

private:
    struct Column {
        std::string name;
        int typeCode = 0;
        ub2 defineType = 0;
        ValueKind kind = ValueKind::Text;
        sb4 width = 0;
        const char* marker = nullptr;
        bool locators = false;
        bool objectKind = false;
        std::string typeName; // objects and REFs
        std::vector<char> data;
        std::vector<sb2> indicators;
        std::vector<ub2> lengths;
        std::vector<ub2> codes;
    };
    struct Batch {
        std::string bytes;
        std::vector<std::uint32_t> ends; // end of each cell in bytes, row-major
        std::vector<ValueKind> kinds;
        size_t rows = 0;
    };

    void release();
    void releaseSavepoint();
    void describe();
    void throwIfObjectColumns() const;
    void define();
    // One fetch call into `batch` (cleared first); false once the result is
    // exhausted and the batch holds no row.
    bool fetch(Batch& batch);
    void appendCell(const Column& column, size_t row, Batch& batch) const;
    Batch takeSpare();
    CellView cell(int field) const;

    std::unique_ptr<OciStatement> statement_;
    std::shared_ptr<OciContext> context_;
    std::string savepoint_;
    std::vector<void*> locators_;
    std::vector<Column> columns_;
    ub4 arrayRows_ = ArrayRows;
    std::deque<Batch> batches_;
    Batch spare_;
    size_t row_ = 0;
    bool exhausted_ = false;
    std::int64_t fetchedRows_ = 0;
    std::int64_t fetchCalls_ = 0;
};

} // namespace tarnwick::oracle::oci
