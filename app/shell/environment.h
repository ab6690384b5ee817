#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"

class QSettings;
class QVBoxLayout;

namespace TavrixStudio {

class ChannelSignalParamPanel;
class DeviceTree;
class IpAddrConfig;
class NetworkBrowserModel;
class ProcessPlugin;

// Holds the ordered list of processing plugins and the objects a run shares.
// A process-wide singleton created on first use; used in the GUI thread only.
class Environment
{
public:
    static Environment *instance();

    // Called by the main window once it has built its form; starts a fresh
    // plugin list.
    void init(DeviceTree *tree, QVBoxLayout *layout);

    // Appends to the plugin list; the list forgets a plugin when it is destroyed.
    void appendPlugin(ProcessPlugin *plugin);
    // First plugin in list order with exactly this object name, or null.
    ProcessPlugin *plugin(const QString &name) const;
    const QList<ProcessPlugin *> &plugins() const { return m_plugins; }

    // Created by init without parent; the main window docks it.
    ChannelSignalParamPanel *paramPanel() const;
    DeviceTree *deviceTree() const;
    InReceiveLauncher *receiveLauncher() { return &m_receiveLauncher; }
    InDataChannelsConfig *channelsConfig() { return &m_channelsConfig; }
    QVBoxLayout *plotLayout() const { return m_plotLayout; }
    // Created by init, owned by the environment.
    NetworkBrowserModel *netBrowserModel() const { return m_netBrowserModel; }
    IpAddrConfig *ipAddrConfig() const { return m_ipAddrConfig; }

    void loadSettings(QSettings &settings);
    void saveSettings(QSettings &settings) const;

private:
    Environment() = default;
    ~Environment();
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    // Guarded: the window that docks the panel and owns the tree deletes them
    // with itself, and a later window must not see them dangling.
    QPointer<ChannelSignalParamPanel> m_paramPanel;
    QPointer<DeviceTree> m_deviceTree;
    QVBoxLayout *m_plotLayout = nullptr;
    QList<ProcessPlugin *> m_plugins;
    // After the plugin list: the launcher leaves the list when it is destroyed.
    InReceiveLauncher m_receiveLauncher;
    InDataChannelsConfig m_channelsConfig;
    NetworkBrowserModel *m_netBrowserModel = nullptr;
    IpAddrConfig *m_ipAddrConfig = nullptr;
};

} // namespace TavrixStudio
