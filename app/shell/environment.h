#pragma once

#include <QPointer>

#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"
#include "output/outsiggenaration.h"
#include "shell/framework/runcontext.h"

class QSettings;
class QVBoxLayout;

namespace TavrixStudio {

// Holds the ordered list of processing plugins and the objects a run shares.
// A process-wide singleton created on first use, which installs itself as the
// run context of the plugins; used in the GUI thread only.
class Environment : public RunContext
{
public:
    static Environment *instance();

    // Called by the main window once it has built its form; starts a fresh
    // plugin list.
    void init(DeviceTree *tree, QVBoxLayout *layout);

    // Created by init without parent; the main window docks it.
    ChannelSignalParamPanel *paramPanel() const override;
    DeviceTree *deviceTree() const override;
    InReceiveLauncher *receiveLauncher() override { return &m_receiveLauncher; }
    OutSigGenaration *outGeneration() { return &m_outGeneration; }
    InDataChannelsConfig *channelsConfig() override { return &m_channelsConfig; }
    QVBoxLayout *plotLayout() const override { return m_plotLayout; }
    // Created by init, owned by the environment.
    NetworkBrowserModel *netBrowserModel() const override { return m_netBrowserModel; }
    IpAddrConfig *ipAddrConfig() const override { return m_ipAddrConfig; }

    void loadSettings(QSettings &settings);
    void saveSettings(QSettings &settings) const;

private:
    Environment();
    ~Environment() override;

    // Guarded: the window that docks the panel and owns the tree deletes them
    // with itself, and a later window must not see them dangling.
    QPointer<ChannelSignalParamPanel> m_paramPanel;
    QPointer<DeviceTree> m_deviceTree;
    // The launcher and the output generation leave the plugin list (held by the base) when it is destroyed.
    InReceiveLauncher m_receiveLauncher;
    OutSigGenaration m_outGeneration;
    InDataChannelsConfig m_channelsConfig;
    QVBoxLayout *m_plotLayout = nullptr;
    NetworkBrowserModel *m_netBrowserModel = nullptr;
    IpAddrConfig *m_ipAddrConfig = nullptr;
};

} // namespace TavrixStudio
