#pragma once

// Shared by the module maintenance tests: a device tree over the simulated
// modules with the maintenance actions installed. The modal dialogs that the
// flows open with exec() are driven by the shared modal-dialog watcher.

#include "device/device.h"
#include "devices/devicetree.h"
#include "devices/ipaddrconfig.h"
#include "devices/kestotoolactions.h"
#include "kesto/kestodevplugin.h"
#include "support/modaldialog.h"

#include <QAction>
#include <QHostAddress>
#include <QTreeWidget>

using TavrixTest::ModalWatcher;

// A device tree on the simulated modules with the four device actions handed
// over as the main window does, and the maintenance actions installed.
struct ToolsFixture
{
    // ipAddrs: addresses at which the tree also looks for modules.
    explicit ToolsFixture(const QStringList &ipAddrs = {})
        : tree(new TavrixStudio::DeviceTree(&widget, &window))
    {
        ipList = new TavrixStudio::IpAddrConfig(tree->devPlugins(), nullptr);
        for (const QString &addr : ipAddrs)
            ipList->addRecord(QStringLiteral("Nuvik"), QHostAddress(addr));
        // The application's refresh waits for the lookups; this tree has no list to wait for.
        ipList->waitForLookups();
        for (int t = 0; t < 4; ++t) {
            actions[t] = new QAction(&window);
            tree->addAction(TavrixDevPlugin::ActionTypes(t), actions[t]);
        }
        TavrixStudio::registerKestoToolActions(tree);
        tree->refreshDeviceList();
    }
    ~ToolsFixture()
    {
        for (int t = 1; t < 4; ++t)
            KestoDevPlugin::setActionHandler(TavrixDevPlugin::ActionTypes(t), {});
        // The resolver outlives the fixture: take back what was handed to it.
        while (ipList->rowCount() > 0)
            ipList->remRecord(0);
        delete ipList;
        for (const auto &dev : tree->deviceList())
            dev->close();
        delete tree;
    }
    // Selects the first entry whose text starts with prefix; null when none does.
    QSharedPointer<Tavrix::Device> select(const QString &prefix)
    {
        for (int i = 0; i < widget.topLevelItemCount(); ++i) {
            if (widget.topLevelItem(i)->text(0).startsWith(prefix)) {
                widget.setCurrentItem(widget.topLevelItem(i));
                return tree->deviceList().value(i);
            }
        }
        return {};
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < widget.topLevelItemCount(); ++i)
            out << widget.topLevelItem(i)->text(0);
        return out;
    }
    QAction *action(TavrixDevPlugin::ActionTypes type) const { return actions[type]; }

    QWidget window;
    QTreeWidget widget;
    TavrixStudio::DeviceTree *tree;
    TavrixStudio::IpAddrConfig *ipList;
    QAction *actions[4] = {};
};
