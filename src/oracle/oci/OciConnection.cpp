#include "OciConnection.h"

#include "CompiledObject.h"
#include "Cp932.h"
#include "ForUpdateScan.h"
#include "ObjectColumns.h"
#include "OciResult.h"
#include "OciStatement.h"

namespace tarnwick::oracle::oci {

OciConnection::OciConnection(std::shared_ptr<OciContext> context) : context_(std::move(context)) {}

void OciConnection::commit() {
    context_->commit();
}

void OciConnection::rollback() {
    context_->rollback();
}

std::unique_ptr<EngineResult> OciConnection::openQuery(std::string_view statement,
                                                       const BoundValues& values) {
    auto prepared = std::make_unique<OciStatement>(context_, statement);
    if (prepared->type() != OCI_STMT_SELECT)
        context_->refuse(cp932::encode(
            u"読み取り専用で開けるのは問い合わせだけです。この文を開くと実行されます。"));
    prepared->bind(values);
    std::string savepoint;
    if (selectsForUpdate(statement,
                         context_->interfaceSet().kind() == TextEncoding::Kind::ShiftJis)) {
        savepoint = "TARNWICK_FU_" + std::to_string(++savepoints_);
        OciStatement(context_, "SAVEPOINT " + savepoint).execute(1);
    }
    try {
        return std::make_unique<OciResult>(std::move(prepared), savepoint);
    } catch (const ObjectColumnsFound& found) {
        // The query selects columns that cannot be defined without the
        // object cache: it runs again with a marker in their place.
        const std::string marked = selectingMarkers(statement, found.names, found.markers);
        if (marked.empty())
            context_->refuse(cp932::encode(
                u"オブジェクト型の列を含む問い合わせは、列名が重複するか引用符を含むため"
                u"表示できません。列を指定してください。"));
        auto again = std::make_unique<OciStatement>(context_, marked);
        again->bind(values);
        return std::make_unique<OciResult>(std::move(again), std::move(savepoint));
    }
}

void OciConnection::checkQuery(std::string_view statement, const BoundValues& values) {
    OciStatement prepared(context_, statement);
    if (prepared.type() != OCI_STMT_SELECT)
        context_->refuse(cp932::encode(
            u"読み取り専用で開けるのは問い合わせだけです。この文を開くと実行されます。"));
    prepared.bind(values);
    // Parse and describe: every parse and name error with its offset, no
    // rows read, no locks taken, no wait on a slow plan.
    prepared.describe();
}

std::int64_t OciConnection::execute(std::string_view statement, const BoundValues& values) {
    // Only this statement's warning counts, not one an earlier call left.
    warning_ = {};
    context_->takeWarning();
    OciStatement prepared(context_, statement);
    prepared.bind(values);
    const bool query = prepared.type() == OCI_STMT_SELECT;
    prepared.execute(query ? 0 : 1);
    const std::int64_t rows = query ? 0 : prepared.rowCount();
    const sb4 code = context_->warningCode();
    std::string warning = context_->takeWarning();
    if (code == ORA_COMPILATION_ERROR)
        warning_ = compilationErrors(statement, std::move(warning));
    else
        warning_.text = std::move(warning);
    return rows;
}

ServerWarning OciConnection::compilationErrors(std::string_view statement, std::string warning) {
    ServerWarning result;
    result.text = std::move(warning);
    result.compilationErrors = true;
    const std::optional<CompiledObject> object = compiledObjectOf(statement);
    if (!object)
        return result;
    try {
        auto query = std::make_unique<OciStatement>(
            context_, "SELECT LINE, POSITION, TEXT FROM USER_ERRORS "
                      "WHERE NAME = :1 AND TYPE = :2 ORDER BY SEQUENCE");
        query->bind({object->name, object->type});
        OciResult errors(std::move(query), {});
        for (; !errors.eof(); errors.moveNext()) {
            const std::string line = errors.value(0).bytes;
            const std::string position = errors.value(1).bytes;
            result.text += '\n' + line + '/' + position + ' ' + errors.value(2).bytes;
            if (result.position < 0)
                result.position = static_cast<int>(
                    sourceOffset(statement, *object, std::stoi(line), std::stoi(position)));
        }
    } catch (const std::exception&) {
        // The warning alone is still shown.
    }
    return result;
}

ServerWarning OciConnection::takeWarning() {
    ServerWarning warning = std::move(warning_);
    warning_ = {};
    if (warning.text.empty())
        warning.text = context_->takeWarning();
    return warning;
}

bool OciConnection::cannotRollBack(std::string_view statement) {
    const OciStatement prepared(context_, statement);
    return oci::cannotRollBack(prepared.type());
}

} // namespace tarnwick::oracle::oci
