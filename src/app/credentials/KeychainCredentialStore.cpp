#include "KeychainCredentialStore.h"

#include "CredentialKey.h"
#include "SecretStoreAccess.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <cstdlib>
#include <functional>
#include <string_view>
#include <utility>

namespace tarnwick {

namespace {

QString keychainKey(const std::string& key) {
    return credentialKey(key);
}

// Starts `job` and waits in a local event loop until it finishes or `timeout`
// passes. `onFinished` runs from the job's finished signal, while the job is
// alive, and only if that comes in time.
//
// The job is never deleted (nor parented) here: libsecret keeps a raw pointer
// to it until its D-Bus call completes, so it has to outlive a timeout. It
// deletes itself once it finishes (auto-delete); one that never finishes is
// leaked. The connection made here has `loop` as context, so a finished
// signal that comes after this frame is gone reaches nothing.
void runJob(QKeychain::Job* job, std::chrono::milliseconds timeout,
            const std::function<void()>& onFinished = {}) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false);

    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        if (onFinished) {
            onFinished();
        }
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->start();
    // start() is queued, so the job cannot have finished yet; the check only
    // keeps a quit() that came before exec() from being lost.
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

// Linux without a session bus has no store (and must not launch a bus);
// Windows always has its Credential Manager.
bool sessionBusKnown() {
    return platform::storeReachable();
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout) {}

std::optional<std::string> KeychainCredentialStore::read(const std::string& key) {
    if (!sessionBusKnown())
        return std::nullopt;
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(keychainKey(key));
    std::optional<std::string> secret;
    runJob(job, timeout_, [job, &secret] {
        if (job->error() != QKeychain::NoError) {
            return;
        }
        const QByteArray data = job->binaryData();
        secret.emplace(data.constData(), static_cast<std::size_t>(data.size()));
    });
    return secret;
}

void KeychainCredentialStore::write(const std::string& key, const std::string& secret) {
    if (!sessionBusKnown())
        return;
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(keychainKey(key));
    job->setBinaryData(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
    runJob(job, timeout_);
}

void KeychainCredentialStore::remove(const std::string& key) {
    if (!sessionBusKnown())
        return;
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(keychainKey(key));
    runJob(job, timeout_);
}

} // namespace tarnwick
