#include "TerminationSignal.h"

#include "TerminationRequests.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace tarnwick {

void TerminationSignal::install() {
    platform::installTerminationRequests();
}

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent) {
    platform::watchTerminationRequests([this] {
        QMetaObject::invokeMethod(this, &TerminationSignal::received, Qt::QueuedConnection);
    });
    if (platform::sessionEndComesToTheWindows() && qGuiApp)
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { emit received(); });
}

TerminationSignal::~TerminationSignal() {
    platform::unwatchTerminationRequests();
}

} // namespace tarnwick
