#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QVBoxLayout;

namespace TavrixStudio {

class ChannelSignalParamPanel;
class DeviceTree;
class InDataChannelsConfig;
class InReceiveLauncher;
class IpAddrConfig;
class NetworkBrowserModel;
class ProcessPlugin;

// What the plugins of a run share: the ordered plugin list and the run's
// common objects. The application's environment derives from it and installs
// itself; a test installs a small context of its own. The accessors answer
// null when the context has no such object.
// GUI thread only: worker threads are handed what they need instead.
class RunContext
{
public:
    virtual ~RunContext();

    // The installed context; while none is, an empty one without objects.
    static RunContext *instance();
    // Makes ctx the installed context (null uninstalls). A context that is
    // destroyed while installed uninstalls itself.
    static void install(RunContext *ctx);

    // Appends to the plugin list; the list forgets a plugin when it is destroyed.
    void appendPlugin(ProcessPlugin *plugin);
    // First plugin in list order with exactly this object name, or null.
    ProcessPlugin *plugin(const QString &name) const;
    const QList<ProcessPlugin *> &plugins() const { return m_plugins; }

    virtual ChannelSignalParamPanel *paramPanel() const = 0;
    virtual DeviceTree *deviceTree() const = 0;
    virtual InReceiveLauncher *receiveLauncher() = 0;
    virtual InDataChannelsConfig *channelsConfig() = 0;
    virtual QVBoxLayout *plotLayout() const = 0;
    virtual NetworkBrowserModel *netBrowserModel() const = 0;
    virtual IpAddrConfig *ipAddrConfig() const = 0;

protected:
    RunContext() = default;
    RunContext(const RunContext &) = delete;
    RunContext &operator=(const RunContext &) = delete;

    void clearPlugins();

private:
    QList<ProcessPlugin *> m_plugins;
    // Receives the plugins' destroyed() signals; going with the context, it
    // cuts them off a list that no longer exists.
    QObject m_listGuard;
};

} // namespace TavrixStudio
