#pragma once

#include "shell/framework/runcontext.h"

namespace TavrixTest {

// A run context for tests below the shell: installs itself for its lifetime
// and answers with the objects the test sets (none by default). It owns none.
class FakeRunContext : public TavrixStudio::RunContext
{
public:
    FakeRunContext() { install(this); }

    TavrixStudio::ChannelSignalParamPanel *paramPanel() const override { return panel; }
    TavrixStudio::DeviceTree *deviceTree() const override { return tree; }
    TavrixStudio::InReceiveLauncher *receiveLauncher() override { return launcher; }
    TavrixStudio::InDataChannelsConfig *channelsConfig() override { return channels; }
    QVBoxLayout *plotLayout() const override { return layout; }
    TavrixStudio::NetworkBrowserModel *netBrowserModel() const override { return browserModel; }
    TavrixStudio::IpAddrConfig *ipAddrConfig() const override { return ipList; }

    TavrixStudio::ChannelSignalParamPanel *panel = nullptr;
    TavrixStudio::DeviceTree *tree = nullptr;
    TavrixStudio::InReceiveLauncher *launcher = nullptr;
    TavrixStudio::InDataChannelsConfig *channels = nullptr;
    QVBoxLayout *layout = nullptr;
    TavrixStudio::NetworkBrowserModel *browserModel = nullptr;
    TavrixStudio::IpAddrConfig *ipList = nullptr;
};

} // namespace TavrixTest
