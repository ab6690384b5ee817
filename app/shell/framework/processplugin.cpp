/*
 * Keeps a plugin's switch and its availability as two flags and carries changes through the
 * dependency graph. procSetEnabled and procCheckAviable call enableStateChanged, which applies the
 * new state and has the plugins that name this one check themselves again.
 */
#include "shell/framework/processplugin.h"

#include "shell/framework/runcontext.h"

#include <QSettings>

namespace TavrixStudio {

ProcessPlugin::ProcessPlugin(QString name, bool configurable, QObject *parent)
    : QObject(parent), m_configurable(configurable)
{
    // The object name is the key for dependency lookups and for the settings group.
    setObjectName(name);
}

void ProcessPlugin::procSetEnabled(bool en)
{
    if (!m_configurable || en == m_enabled)
        return;
    m_enabled = en;
    // An unavailable plugin stays inactive whatever the switch says.
    if (m_available)
        enableStateChanged(en);
}

void ProcessPlugin::procCheckAviable()
{
    bool available = true;
    const RunContext *context = RunContext::instance();
    const QStringList deps = procPluginDependencyNames();
    for (const QString &name : deps) {
        const ProcessPlugin *dep = context->plugin(name);
        // A name without a plugin in the list counts as an unmet dependency.
        if (!dep || !dep->procEnabled() || !dep->procAviable()) {
            available = false;
            break;
        }
    }
    // A switched-off plugin is inactive either way, so the flag is updated without telling the
    // dependents.
    if (!m_enabled) {
        m_available = available;
        return;
    }
    const bool changed = available != m_available;
    // Stored before enableStateChanged, because the dependents read this flag while they check.
    m_available = available;
    if (changed)
        enableStateChanged(available);
}

void ProcessPlugin::enableStateChanged(bool en)
{
    procProtSetEnabled(en);
    // Each dependent only acts on a real change of its active state, so the
    // walk through the dependency graph ends.
    const QList<ProcessPlugin *> plugins = RunContext::instance()->plugins();
    for (ProcessPlugin *plugin : plugins) {
        if (plugin->procPluginDependencyNames().contains(objectName()))
            plugin->procCheckAviable();
    }
}

void ProcessPlugin::procLoadSettings(QSettings &settings)
{
    settings.beginGroup(objectName());
    procProtLoadSettings(settings);
    m_enabled = settings.value(QStringLiteral("Enabled"), true).toBool();
    // Goes straight to the hook, not through enableStateChanged, so dependents are not checked
    // here.
    procProtSetEnabled(m_enabled);
    settings.endGroup();
}

void ProcessPlugin::procSaveSettings(QSettings &settings)
{
    settings.beginGroup(objectName());
    settings.setValue(QStringLiteral("Enabled"), m_enabled.load());
    procProtSaveSettings(settings);
    settings.endGroup();
}

} // namespace TavrixStudio
