/*
 * Registers three handlers with the module plugin class, to be run later with the device and
 * parent widget of the moment. Each one opens its dialog or flow for that device; the interface
 * and firmware flows also get a callback that refreshes the device list.
 */
#include "devices/kestotoolactions.h"

#include "devices/devicetree.h"
#include "devices/devifaceconfig.h"
#include "devices/kestoasynciodialog.h"
#include "devices/pendaupdate.h"
#include "kesto/kesto.h"
#include "kesto/kestodevplugin.h"

#include <QPointer>

namespace TavrixStudio {

void registerKestoToolActions(DeviceTree *tree)
{
    // The handlers outlive a tree that goes away first.
    QPointer<DeviceTree> guard(tree);
    const auto refresh = [guard] {
        if (guard)
            guard->refreshDeviceList();
    };
    KestoDevPlugin::setActionHandler(TavrixDevPlugin::ActionDevAsyncIo,
                                     [](QSharedPointer<Tavrix::Device> dev, QWidget *parent) {
                                         // The handler gets a general device pointer; one that is
                                         // not a module of this family casts to null and is
                                         // ignored.
                                         const auto module = dev.objectCast<Tavrix::kesto>();
                                         if (!module)
                                             return;
                                         // exec blocks until the dialog closes, so the dialog can
                                         // live on the stack while holding its own shared
                                         // reference to the module.
                                         KestoAsyncIoDialog dlg(parent, module);
                                         dlg.exec();
                                     });
    KestoDevPlugin::setActionHandler(TavrixDevPlugin::ActionDevIfaceConfig,
                                     [refresh](QSharedPointer<Tavrix::Device> dev, QWidget *parent) {
                                         devIfaceConfig(dev, parent, refresh);
                                     });
    KestoDevPlugin::setActionHandler(TavrixDevPlugin::ActionDevUpdateFirmware,
                                     [refresh](QSharedPointer<Tavrix::Device> dev, QWidget *parent) {
                                         devUpdateFirmware(dev, parent, refresh);
                                     });
}

} // namespace TavrixStudio
