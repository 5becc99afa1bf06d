#pragma once
// A peer that owns org.freedesktop.secrets on the session bus and never
// answers: every call to it stays pending until the peer leaves the bus, and
// then fails at once (the bus answers NoReply for it). It stands in for a
// Secret Service stuck behind a prompt nobody answers.
// Thread: the thread that owns the QCoreApplication.
#include <QDBusVirtualObject>
#include <QString>

namespace tarnwick::test {

class SilentSecretService : public QDBusVirtualObject {
public:
    SilentSecretService();
    ~SilentSecretService() override;

    // Takes the name on a connection of its own; false when that fails.
    bool join();
    // Drops that connection; calls still pending fail now.
    void leave();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QString connectionName_;
    bool joined_ = false;
};

} // namespace tarnwick::test
