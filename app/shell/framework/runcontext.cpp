#include "shell/framework/runcontext.h"

#include "shell/framework/processplugin.h"

namespace TavrixStudio {

namespace {

RunContext *installed = nullptr;

// Stands in while no context is installed: no objects, a plugin list of its own.
class EmptyRunContext : public RunContext
{
public:
    ChannelSignalParamPanel *paramPanel() const override { return nullptr; }
    DeviceTree *deviceTree() const override { return nullptr; }
    InReceiveLauncher *receiveLauncher() override { return nullptr; }
    InDataChannelsConfig *channelsConfig() override { return nullptr; }
    QVBoxLayout *plotLayout() const override { return nullptr; }
    NetworkBrowserModel *netBrowserModel() const override { return nullptr; }
    IpAddrConfig *ipAddrConfig() const override { return nullptr; }
};

} // namespace

RunContext::~RunContext()
{
    if (installed == this)
        installed = nullptr;
}

RunContext *RunContext::instance()
{
    if (installed)
        return installed;
    static EmptyRunContext empty;
    return &empty;
}

void RunContext::install(RunContext *ctx)
{
    installed = ctx;
}

void RunContext::appendPlugin(ProcessPlugin *plugin)
{
    m_plugins.append(plugin);
    // The window-owned plugins go with their window; no stale pointer may
    // stay in the list for the next run hook.
    QObject::connect(plugin, &QObject::destroyed, &m_listGuard,
                     [this, plugin] { m_plugins.removeAll(plugin); });
}

ProcessPlugin *RunContext::plugin(const QString &name) const
{
    for (ProcessPlugin *p : m_plugins) {
        if (p->objectName() == name)
            return p;
    }
    return nullptr;
}

void RunContext::clearPlugins()
{
    m_plugins.clear();
}

} // namespace TavrixStudio
