/*
 * Links the module family to the application by handing out the shared resolver and passing device
 * actions to handlers kept in one process-wide table. Both the enabled check and the execution
 * first test that the device belongs to the family, then look the action up in that table, so a
 * handler has to be registered before its action can be enabled or have any effect.
 */
#include "kesto/kestodevplugin.h"

#include "kesto/kesto.h"
#include "kesto/kestoresolver.h"
#include "kesto/nuvik.h"

#include <QHash>

namespace {

QHash<int, KestoDevPlugin::ActionHandler> &handlers()
{
    // Built on first use, so handlers can be registered before any plugin object exists.
    static QHash<int, KestoDevPlugin::ActionHandler> table;
    return table;
}

} // namespace

KestoDevPlugin::KestoDevPlugin(QObject *parent) : TavrixDevPlugin(parent) {}

Tavrix::DevicesResolver *KestoDevPlugin::resolver() const
{
    return Tavrix::kestoResolver::resolver();
}

QStringList KestoDevPlugin::devnames() const
{
    return {QStringLiteral("Nuvik"), QStringLiteral("Pevor")};
}

void KestoDevPlugin::actionExec(ActionTypes type, QSharedPointer<Tavrix::Device> dev, QWidget *parent) const
{
    // The cast also gives null for an empty pointer, so a handler never receives one.
    if (!qobject_cast<Tavrix::kesto *>(dev.data()))
        return;
    // A copy: the handler may replace the table while its dialog runs.
    const ActionHandler handler = handlers().value(type);
    if (handler)
        handler(dev, parent);
}

bool KestoDevPlugin::actionEnabled(ActionTypes type, QSharedPointer<Tavrix::Device> dev) const
{
    if (!qobject_cast<Tavrix::kesto *>(dev.data()) || !hasActionHandler(type))
        return false;
    switch (type) {
    case ActionDevConfig:
    case ActionDevAsyncIo:
        return true;
    case ActionDevIfaceConfig:
    case ActionDevUpdateFirmware: {
        // Interface settings and firmware exist only on Nuvik, and both would
        // cut a running acquisition.
        auto *nuvik = qobject_cast<Tavrix::Nuvik *>(dev.data());
        return nuvik && !nuvik->adcIsRunning();
    }
    }
    return false;
}

void KestoDevPlugin::setActionHandler(ActionTypes type, ActionHandler handler)
{
    if (handler)
        handlers().insert(type, std::move(handler));
    else
        handlers().remove(type);
}

bool KestoDevPlugin::hasActionHandler(ActionTypes type)
{
    // For an unknown action value() returns an empty function, which converts to false, and adds
    // no entry to the table.
    return bool(handlers().value(type));
}
