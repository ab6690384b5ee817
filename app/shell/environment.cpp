/*
 * Builds the objects a run shares and passes settings to them and to the plugins. init fills the
 * plugin list and makes the address and browser objects, which the settings methods skip while
 * they are null. Both settings methods use the same group nesting, so that loading finds what
 * saving wrote.
 */
#include "shell/environment.h"

#include "device/tavrixdevplugin.h"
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

Environment::Environment()
{
    install(this);
}

void Environment::init(DeviceTree *tree, QVBoxLayout *layout)
{
    m_deviceTree = tree;
    m_plotLayout = layout;
    // Emptied first, so a repeated init does not list the launcher and the output generation
    // twice.
    clearPlugins();
    appendPlugin(&m_receiveLauncher);
    appendPlugin(&m_outGeneration);
    // The tree is looked up at each call, not captured, so a deleted tree yields an empty list.
    m_outGeneration.setDeviceSource([this] {
        return m_deviceTree ? m_deviceTree->selectedList() : QList<QSharedPointer<Tavrix::Device>>();
    });
    if (tree)
        appendPlugin(tree);
    // The lists serve the families of this tree.
    const QList<TavrixDevPlugin *> families = tree ? tree->devPlugins() : QList<TavrixDevPlugin *>();
    // Rebuilt on each init, since the old object was made for the previous tree's families; on the
    // first call the pointer is null and the delete does nothing.
    delete m_ipAddrConfig;
    m_ipAddrConfig = new IpAddrConfig(families, nullptr);
    // Null again once a window has deleted the panel; a panel still alive is kept.
    if (!m_paramPanel)
        m_paramPanel = new ChannelSignalParamPanel(&m_channelsConfig);
    delete m_netBrowserModel;
    m_netBrowserModel = new NetworkBrowserModel(families, nullptr);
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

void Environment::loadSettings(QSettings &settings)
{
    // This spelling is the stored key and must match saveSettings; changing it would hide settings
    // already saved.
    settings.beginGroup(QStringLiteral("TavrixEnviroment"));
    if (m_ipAddrConfig)
        m_ipAddrConfig->loadSettings(settings);
    if (m_netBrowserModel)
        m_netBrowserModel->loadSettings(settings);
    settings.beginGroup(QStringLiteral("ProcessPlugins"));
    // Copies: a hook may change the list while it is walked.
    const QList<ProcessPlugin *> list = plugins();
    for (ProcessPlugin *p : list)
        p->procLoadSettings(settings);
    // A second pass, so that every plugin in the list has loaded its settings before the first
    // check runs.
    for (ProcessPlugin *p : list)
        p->procCheckAviable();
    settings.endGroup();
    settings.endGroup();
}

void Environment::saveSettings(QSettings &settings) const
{
    settings.beginGroup(QStringLiteral("TavrixEnviroment"));
    settings.beginGroup(QStringLiteral("ProcessPlugins"));
    const QList<ProcessPlugin *> list = plugins();
    for (ProcessPlugin *p : list)
        p->procSaveSettings(settings);
    // Closed before the next two saves, because loadSettings reads them from the outer group.
    settings.endGroup();
    if (m_ipAddrConfig)
        m_ipAddrConfig->saveSettings(settings);
    if (m_netBrowserModel)
        m_netBrowserModel->saveSettings(settings);
    settings.endGroup();
}

} // namespace TavrixStudio
