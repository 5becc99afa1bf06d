#include "SilentSecretService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace tarnwick::test {

SilentSecretService::SilentSecretService()
    : connectionName_(QStringLiteral("tarnwick-silent-secret-service")) {}

SilentSecretService::~SilentSecretService() {
    leave();
}

bool SilentSecretService::join() {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    joined_ = true;
    return bus.isConnected() &&
           bus.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath) &&
           bus.registerService(QStringLiteral("org.freedesktop.secrets"));
}

void SilentSecretService::leave() {
    if (joined_) {
        QDBusConnection::disconnectFromBus(connectionName_);
        joined_ = false;
    }
}

QString SilentSecretService::introspect(const QString&) const {
    return {};
}

// Claims every message and never replies.
bool SilentSecretService::handleMessage(const QDBusMessage&, const QDBusConnection&) {
    return true;
}

} // namespace tarnwick::test
