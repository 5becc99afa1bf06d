#include "OciStatement.h"

#include "Placeholders.h"

#include <algorithm>

namespace tarnwick::oracle::oci {

OciStatement::OciStatement(std::shared_ptr<OciContext> context, std::string_view statement)
    : context_(std::move(context)), text_(statement) {
    context_->requireAlive();
    const OciLibrary& oci = context_->api();
    const std::string sent = context_->toClient(statement);
    context_->check(oci.StmtPrepare2(
        context_->svc(), &stmt_, context_->err(), reinterpret_cast<const OraText*>(sent.data()),
        static_cast<ub4>(sent.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT));
    const sword status =
        oci.AttrGet(stmt_, OCI_HTYPE_STMT, &type_, nullptr, OCI_ATTR_STMT_TYPE, context_->err());
    if (status != OCI_SUCCESS) {
        oci.StmtRelease(stmt_, context_->err(), nullptr, 0, OCI_DEFAULT);
        context_->fail(status);
    }
}

OciStatement::~OciStatement() {
    if (stmt_)
        context_->api().StmtRelease(stmt_, context_->err(), nullptr, 0, OCI_DEFAULT);
}

void OciStatement::bind(const BoundValues& values) {
    values_.clear();
    indicators_.assign(values.size(), 0);
    values_.reserve(values.size());
    for (const std::string& value : values)
        values_.push_back(context_->toClient(value));
    const std::vector<int> present =
        placeholderNumbers(text_, context_->interfaceSet().kind() == TextEncoding::Kind::ShiftJis);
    for (size_t i = 0; i < values_.size(); ++i) {
        if (!std::binary_search(present.begin(), present.end(), static_cast<int>(i + 1)))
            continue;
        const std::string name = ":" + std::to_string(i + 1);
        // Oracle takes an empty string for NULL; the indicator says so.
        indicators_[i] = values_[i].empty() ? -1 : 0;
        OCIBind* bind = nullptr;
        check(context_->api().BindByName(
            stmt_, &bind, context_->err(), reinterpret_cast<const OraText*>(name.data()),
            static_cast<sb4>(name.size()), values_[i].data(), static_cast<sb4>(values_[i].size()),
            SQLT_CHR, &indicators_[i], nullptr, nullptr, 0, nullptr, OCI_DEFAULT));
    }
}

void OciStatement::setPrefetchRows(ub4 rows) {
    check(context_->api().AttrSet(stmt_, OCI_HTYPE_STMT, &rows, 0, OCI_ATTR_PREFETCH_ROWS,
                                  context_->err()));
}

void OciStatement::execute(ub4 iters) {
    check(context_->api().StmtExecute(context_->svc(), stmt_, context_->err(), iters, 0, nullptr,
                                      nullptr, OCI_DEFAULT));
}

void OciStatement::executeBreakable(ub4 iters) {
    check(context_->breakable([&] {
        return context_->api().StmtExecute(context_->svc(), stmt_, context_->err(), iters, 0,
                                           nullptr, nullptr, OCI_DEFAULT);
    }));
}

void OciStatement::describe() {
    check(context_->api().StmtExecute(context_->svc(), stmt_, context_->err(), 0, 0, nullptr,
                                      nullptr, OCI_DESCRIBE_ONLY));
}

std::int64_t OciStatement::rowCount() const {
    const OciLibrary& oci = context_->api();
    std::uint64_t wide = 0;
    if (oci.AttrGet(stmt_, OCI_HTYPE_STMT, &wide, nullptr, OCI_ATTR_UB8_ROW_COUNT,
                    context_->err()) == OCI_SUCCESS)
        return static_cast<std::int64_t>(wide);
    // Clients before 12.1 know only the 32-bit count.
    ub4 rows = 0;
    check(oci.AttrGet(stmt_, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, context_->err()));
    return rows;
}

bool cannotRollBack(ub2 statementType) {
    switch (statementType) {
    case OCI_STMT_SELECT:
    case OCI_STMT_UPDATE:
    case OCI_STMT_DELETE:
    case OCI_STMT_INSERT:
    case OCI_STMT_MERGE:
    case OCI_STMT_BEGIN:
    case OCI_STMT_DECLARE:
    case OCI_STMT_CALL:
    case OCI_STMT_EXPLAIN:
        return false;
    default:
        return true;
    }
}

} // namespace tarnwick::oracle::oci
