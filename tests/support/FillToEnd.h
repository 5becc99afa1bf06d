#pragma once
// Runs a result window's fill to its end, for tests of the result window.
// Thread: user-interface thread.
#include "FetchController.h"
#include "Form2.h"

#include <QSignalSpy>
#include <memory>
#include <string>

namespace tarnwick::test {

// Starts a fill of `statement` and waits until its last batch is applied,
// at most `timeoutMs`; returns the failure text (empty on success), or
// "no end" when the fill did not end in time.
inline QString fillToEnd(oracle::ui::Form2& form, const std::string& statement,
                         std::shared_ptr<oracle::Database> database, int timeoutMs) {
    QSignalSpy ended(&form.controller(), &oracle::ui::FetchController::fillEnded);
    form.StartFetch(statement, std::move(database));
    if (!ended.wait(timeoutMs) && ended.isEmpty())
        return QStringLiteral("no end");
    return ended.first().first().toString();
}

} // namespace tarnwick::test
