#pragma once
// One prepared statement handle: its type (known at prepare, without a
// round trip), its bound values and its execution. Errors of the execution
// carry the server's parse error offset, mapped into the CP932 text.
//
// Bound values go by name: the n-th value to ":n", so a placeholder that
// appears twice gets the same value both times. Only the placeholders the
// statement holds are bound (":1" is not part of ":10"); the server refuses
// a name it does not find.
// Thread: under the call lock, like its OciContext.
#include "OciContext.h"
#include "Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::oracle::oci {

class OciStatement {
public:
    OciStatement(std::shared_ptr<OciContext> context, std::string_view statement);
    ~OciStatement();
    OciStatement(const OciStatement&) = delete;
    OciStatement& operator=(const OciStatement&) = delete;

    ub2 type() const { return type_; }
    OCIStmt* handle() const { return stmt_; }
    const std::shared_ptr<OciContext>& context() const { return context_; }

    void bind(const BoundValues& values);
    void setPrefetchRows(ub4 rows);
    // Runs the statement: iters 0 for a query (rows come by fetch), 1 else.
    // The breakable form may be ended by a stop (OciContext::interrupt).
    void execute(ub4 iters);
    void executeBreakable(ub4 iters);
    // Parses and describes a query without running it.
    void describe();
    // Rows the last execution changed (or fetched, for a query), beyond
    // 4 G where the client reports 64 bits.
    std::int64_t rowCount() const;

    [[noreturn]] void fail(sword status) const { context_->fail(status, stmt_, text_); }
    void check(sword status) const { context_->check(status, stmt_, text_); }

private:
    std::shared_ptr<OciContext> context_;
    std::string text_; // the CP932 text, for mapping error offsets
    OCIStmt* stmt_ = nullptr;
    ub2 type_ = OCI_STMT_UNKNOWN;
    std::vector<std::string> values_;
    std::vector<sb2> indicators_;
};

// True when a failed check could not be undone by a rollback: DDL, which the
// server commits before and after, and anything else that is not a query,
// DML or a PL/SQL block (COMMIT, ROLLBACK, GRANT, TRUNCATE, ...).
bool cannotRollBack(ub2 statementType);

} // namespace tarnwick::oracle::oci
