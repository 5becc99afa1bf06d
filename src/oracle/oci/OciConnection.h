#pragma once
// The Oracle engine's connection: one logged-on session (OciContext) behind
// the engine interface. Queries open OciResult sets; other statements run
// and report the row count the statement handle holds. The check of a
// query parses and describes it without running it.
//
// begin() starts nothing on the server: an Oracle session is always inside
// a transaction once it changes data, and nothing is committed until
// commit() (no statement runs in auto-commit mode).
//
// A statement that creates a stored object with compilation errors succeeds
// with ORA-24344; its errors are read from USER_ERRORS and become the
// warning, with the statement offset of the first.
// Thread: under the call lock, except interrupt(), clearInterrupt(),
// isDead() and markDead() (any thread).
#include "Engine.h"
#include "OciContext.h"

#include <cstdint>
#include <memory>

namespace tarnwick::oracle::oci {

class OciConnection final : public EngineConnection {
public:
    explicit OciConnection(std::shared_ptr<OciContext> context);

    void begin() override {}
    void commit() override;
    void rollback() override;
    std::unique_ptr<EngineResult> openQuery(std::string_view statement,
                                            const BoundValues& values) override;
    std::int64_t execute(std::string_view statement, const BoundValues& values) override;
    void checkQuery(std::string_view statement, const BoundValues& values) override;
    ServerWarning takeWarning() override;
    bool cannotRollBack(std::string_view statement) override;
    std::string lastErrorText() const override { return context_->lastErrorText(); }
    int lastErrorPos() const override { return context_->lastErrorPos(); }
    void resetError() override { context_->resetError(); }
    void interrupt() override { context_->interrupt(); }
    void clearInterrupt() override { context_->clearInterrupt(); }
    bool isDead() const override { return context_->dead(); }
    void markDead() override { context_->markDead(); }

private:
    // The compilation errors of the object `statement` created.
    ServerWarning compilationErrors(std::string_view statement, std::string warning);

    std::shared_ptr<OciContext> context_;
    ServerWarning warning_;
    // Numbers the savepoints of FOR UPDATE queries, so each has its own.
    std::uint64_t savepoints_ = 0;
};

} // namespace tarnwick::oracle::oci
