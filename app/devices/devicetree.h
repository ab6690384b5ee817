#pragma once

#include "device/tavrixdevplugin.h"
#include "shell/framework/processplugin.h"

#include <QHash>
#include <QList>
#include <QSharedPointer>

class QAction;
class QSettings;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace Tavrix {
class Device;
}

namespace TavrixStudio {

// Drives the main window's device tree: lists every device the families'
// resolvers find, opens them, loads their stored configurations, keeps the
// user's ticks (devices selected for runs) and offers the device actions of
// the selected entry. Ticks and configurations live in the settings group
// "Devices", per device key and again per device type name.
// Threads: GUI thread only.
class DeviceTree : public ProcessPlugin
{
    Q_OBJECT

public:
    static constexpr char PluginName[] = "DeviceTree";

    // Serves the module family.
    DeviceTree(QTreeWidget *tree, QWidget *parent);
    // Serves the given families instead (taking ownership of them).
    DeviceTree(QTreeWidget *tree, const QList<TavrixDevPlugin *> &plugins, QWidget *parent);

    bool selected(QSharedPointer<Tavrix::Device> dev) const;
    // Ticked devices in list order.
    QList<QSharedPointer<Tavrix::Device>> selectedList() const;
    // The family serving the device, or null.
    TavrixDevPlugin *getPlugin(QSharedPointer<Tavrix::Device> dev) const;
    void addDevNode(QSharedPointer<Tavrix::Device> dev, QTreeWidgetItem *parent);
    const QList<QSharedPointer<Tavrix::Device>> &deviceList() const { return m_devices; }
    const QList<TavrixDevPlugin *> &devPlugins() const { return m_plugins; }

    // A run holds the ticked devices open from its start to its stop.
    void procStart() override;
    void procStop() override;
    bool runActive() const { return m_runActive; }

public slots:
    void saveDevicesState(QSettings &set);
    // Closes every device and lists and opens them anew. Refused (false) while
    // a run is going: its receivers and block worker still read the devices.
    bool refreshDeviceList();
    void addAction(TavrixDevPlugin::ActionTypes type, QAction *action);
    void refreshDeviceActions();
    void onItemChanged(QTreeWidgetItem *item, int col);
    void onActionTriggered();
    void onCurrentChanged();
    void execDefaultAction();

private:
    void setup();
    // Device of the first selected item, or null.
    QSharedPointer<Tavrix::Device> currentDevice() const;
    static bool sameModule(const Tavrix::Device *a, const Tavrix::Device *b);
    // Greys a device that stopped answering, or shows it normal again.
    void showLost(QTreeWidgetItem *item, bool lost);

    QTreeWidget *m_tree;
    QList<QSharedPointer<Tavrix::Device>> m_devices;
    QHash<QTreeWidgetItem *, QSharedPointer<Tavrix::Device>> m_items;
    QList<TavrixDevPlugin *> m_plugins;
    QHash<QAction *, TavrixDevPlugin::ActionTypes> m_actions;
    QWidget *m_parentWidget;
    bool m_refreshing = false;
    bool m_runActive = false;
};

} // namespace TavrixStudio
