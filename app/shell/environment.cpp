#include "shell/environment.h"

#include "devices/devicetree.h"
#include "devices/ipaddrconfig.h"
#include "devices/networkbrowsermodel.h"
#include "processing/channelsignalparampanel.h"
#include "shell/framework/processplugin.h"

#include <QSettings>

namespace TavrixStudio {

Environment *Environment::instance()
{
    static Environment env;
    return &env;
}

void Environment::init(DeviceTree *tree, QVBoxLayout *layout)
{
    m_deviceTree = tree;
    m_plotLayout = layout;
    m_plugins.clear();
    appendPlugin(&m_receiveLauncher);
    if (tree)
        appendPlugin(tree);
    // The lists serve the families of this tree.
    delete m_ipAddrConfig;
    m_ipAddrConfig = new IpAddrConfig();
    if (!m_paramPanel)
        m_paramPanel = new ChannelSignalParamPanel(&m_channelsConfig);
    delete m_netBrowserModel;
    m_netBrowserModel = new NetworkBrowserModel();
}

ChannelSignalParamPanel *Environment::paramPanel() const
{
    return m_paramPanel;
}

DeviceTree *Environment::deviceTree() const
{
    return m_deviceTree;
}

Environment::~Environment()
{
    delete m_netBrowserModel;
    delete m_ipAddrConfig;
}

void Environment::appendPlugin(ProcessPlugin *plugin)
{
    m_plugins.append(plugin);
    // The window-owned plugins go with their window; no stale pointer may
    // stay in the list for the next run hook.
    QObject::connect(plugin, &QObject::destroyed, [this, plugin] { m_plugins.removeAll(plugin); });
}

ProcessPlugin *Environment::plugin(const QString &name) const
{
    for (ProcessPlugin *p : m_plugins) {
        if (p->objectName() == name)
            return p;
    }
    return nullptr;
}

void Environment::loadSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("TavrixEnviroment"));
    if (m_ipAddrConfig)
        m_ipAddrConfig->loadSettings(settings);
    if (m_netBrowserModel)
        m_netBrowserModel->loadSettings(settings);
    settings.beginGroup(QStringLiteral("ProcessPlugins"));
    // Copies: a hook may change the list while it is walked.
    const QList<ProcessPlugin *> plugins = m_plugins;
    for (ProcessPlugin *p : plugins)
        p->procLoadSettings(settings);
    for (ProcessPlugin *p : plugins)
        p->procCheckAviable();
    settings.endGroup();
    settings.endGroup();
}

void Environment::saveSettings(QSettings &settings) const
{
    settings.beginGroup(QStringLiteral("TavrixEnviroment"));
    settings.beginGroup(QStringLiteral("ProcessPlugins"));
    const QList<ProcessPlugin *> plugins = m_plugins;
    for (ProcessPlugin *p : plugins)
        p->procSaveSettings(settings);
    settings.endGroup();
    if (m_ipAddrConfig)
        m_ipAddrConfig->saveSettings(settings);
    if (m_netBrowserModel)
        m_netBrowserModel->saveSettings(settings);
    settings.endGroup();
}

} // namespace TavrixStudio
