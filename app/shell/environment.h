#pragma once

#include <QList>
#include <QString>

class QSettings;
class QVBoxLayout;

namespace TavrixStudio {

class DeviceTree;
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

    DeviceTree *deviceTree() const { return m_deviceTree; }
    QVBoxLayout *plotLayout() const { return m_plotLayout; }

    void loadSettings(QSettings &settings);
    void saveSettings(QSettings &settings) const;

private:
    Environment() = default;
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    DeviceTree *m_deviceTree = nullptr;
    QVBoxLayout *m_plotLayout = nullptr;
    QList<ProcessPlugin *> m_plugins;
};

} // namespace TavrixStudio
