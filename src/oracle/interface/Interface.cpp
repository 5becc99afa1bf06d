#include "OracleState.h"

#include "Cp932.h"

namespace tarnwick::oracle {

using Guard = std::lock_guard<std::mutex>;

ResultSet::ResultSet(CallLock lock, std::shared_ptr<EngineConnection> connection,
                     std::unique_ptr<EngineResult> result)
    : lock_(std::move(lock)), connection_(std::move(connection)), result_(std::move(result)) {
    // Made under the call lock (Database::CreateDynaset).
    noteEnd();
}

void ResultSet::noteEnd() {
    eof_.store(result_->eof(), std::memory_order_release);
}

ResultSet::~ResultSet() {
    Guard guard(*lock_);
    result_.reset();
}

bool ResultSet::isEof() const {
    return eof_.load(std::memory_order_acquire);
}

void ResultSet::MoveNext() {
    Guard guard(*lock_);
    struct Note {
        ResultSet& set;
        ~Note() { set.noteEnd(); }
    } note{*this};
    result_->moveNext();
}

std::int64_t ResultSet::RecordCount() {
    Guard guard(*lock_);
    struct Note {
        ResultSet& set;
        ~Note() { set.noteEnd(); }
    } note{*this};
    return result_->recordCount();
}

int ResultSet::fieldCount() const {
    Guard guard(*lock_);
    return result_->fieldCount();
}

std::string ResultSet::fieldName(int field) const {
    Guard guard(*lock_);
    return result_->fieldName(field);
}

int ResultSet::fieldType(int field) const {
    Guard guard(*lock_);
    return result_->fieldType(field);
}

Value ResultSet::value(int field) const {
    Guard guard(*lock_);
    return result_->value(field);
}

void ResultSet::readRow(std::vector<CellView>& cells) {
    Guard guard(*lock_);
    result_->readRow(cells);
}

Database::Database(CallLock lock, std::shared_ptr<EngineConnection> connection,
                   TextEncoding clientSet)
    : lock_(std::move(lock)), connection_(std::move(connection)), clientSet_(clientSet) {}

Dynaset Database::CreateDynaset(std::string_view statement, DynasetOption option,
                                const BoundValues& values) {
    Dynaset result;
    Guard guard(*lock_);
    if (option == DynasetOption::ReadOnly)
        result.resultSet = std::make_unique<ResultSet>(lock_, connection_,
                                                       connection_->openQuery(statement, values));
    else
        result.rowsAffected = connection_->execute(statement, values);
    return result;
}

void Database::CheckQuery(std::string_view statement, const BoundValues& values) {
    Guard guard(*lock_);
    connection_->checkQuery(statement, values);
}

ServerWarning Database::TrialRun(std::string_view statement, const BoundValues& values) {
    Guard guard(*lock_);
    connection_->begin();
    try {
        connection_->execute(statement, values);
    } catch (...) {
        // The statement's own error is the one to report.
        try {
            connection_->rollback();
        } catch (...) {
        }
        throw;
    }
    ServerWarning warning = connection_->takeWarning();
    connection_->rollback();
    return warning;
}

ServerWarning Database::TakeWarning() {
    Guard guard(*lock_);
    return connection_->takeWarning();
}

bool Database::CannotRollBack(std::string_view statement) const {
    Guard guard(*lock_);
    return connection_->cannotRollBack(statement);
}

std::string Database::LastServerErrText() const {
    Guard guard(*lock_);
    return connection_->lastErrorText();
}

int Database::LastServerErrPos() const {
    Guard guard(*lock_);
    return connection_->lastErrorPos();
}

void Database::LastServerErrReset() {
    Guard guard(*lock_);
    connection_->resetError();
}

void Database::interrupt() {
    connection_->interrupt();
}

void Database::clearInterrupt() {
    connection_->clearInterrupt();
}

bool Database::isDead() const {
    return connection_->isDead();
}

void Database::markDead() {
    connection_->markDead();
}

Session::Session(CallLock lock, EngineOpener opener, TextEncoding clientSet)
    : lock_(std::move(lock)), opener_(std::move(opener)), clientSet_(clientSet) {}

std::shared_ptr<Database> Session::dbOpenDatabase(const std::string& connectString,
                                                  const std::string& logon) {
    Guard guard(*lock_);
    connection_ = opener_(connectString, logon, clientSet_);
    return std::make_shared<Database>(lock_, connection_, clientSet_);
}

EngineConnection& Session::connection() {
    if (!connection_)
        throw DatabaseError(cp932::encode(u"データベースが開かれていません。"));
    return *connection_;
}

void Session::BeginTrans() {
    Guard guard(*lock_);
    connection().begin();
}

void Session::CommitTrans() {
    Guard guard(*lock_);
    connection().commit();
}

void Session::RollBack() {
    Guard guard(*lock_);
    connection().rollback();
}

bool Session::isDead() const {
    return connection_ && connection_->isDead();
}

static void openBoth(OracleState& state, const std::string& connectString,
                     const std::string& userPassword) {
    // A session counts only once its database is open: after a failure the
    // state holds neither, so the next command opens anew or fails the same
    // way, and no command ever finds a session without its database.
    auto session = std::make_shared<Session>(state.callLock, state.opener, state.clientSet);
    std::shared_ptr<Database> database;
    try {
        database = session->dbOpenDatabase(connectString, userPassword);
    } catch (...) {
        state.OraDatabase.reset();
        state.OraSession.reset();
        throw;
    }
    state.OraDatabase.reset();
    state.OraSession = std::move(session);
    state.OraDatabase = std::move(database);
    state.lost = false;
    ServerWarning warning = state.OraDatabase->TakeWarning();
    if (!warning.text.empty())
        state.notices.push_back({SessionNotice::Kind::LogonWarning, std::move(warning.text)});
}

void NoticeLostSession(OracleState& state) {
    if (!state.OraSession || state.lost || !state.OraSession->isDead())
        return;
    state.lost = true;
    state.notices.push_back({SessionNotice::Kind::ConnectionLost, {}});
    // A call may still hang in the old session, holding its lock.
    state.callLock = makeCallLock();
}

void ConnectOnDemand(OracleState& state, const LogonSettings& logon) {
    NoticeLostSession(state);
    if (state.OraSession && logon.logonChanged == 0 && !state.lost &&
        state.OraSession->clientSet() == state.clientSet)
        return;
    openBoth(state, logon.connectString, logon.userPassword);
    logon.logonChanged = 0;
}

void Reconnect(OracleState& state, const std::string& connectString,
               const std::string& userPassword) {
    state.OraDatabase.reset();
    state.OraSession.reset();
    openBoth(state, connectString, userPassword);
}

} // namespace tarnwick::oracle
