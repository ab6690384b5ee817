/*
 * Serves the replay device family to the device tree and lets the user choose how fast a recording
 * plays. actionEnabled decides whether the configuration action is offered, and actionExec tests
 * the same conditions again before it changes a copy of the device's configuration and hands that
 * copy to configure.
 */
#include "devices/replaydevplugin.h"

#include "device/devadc.h"
#include "record/replayconfig.h"
#include "record/replaydevice.h"
#include "record/replayresolver.h"
#include "record/replaytypeinfo.h"

#include <QInputDialog>
#include <QMessageBox>

#include <memory>

ReplayDevPlugin::ReplayDevPlugin(QObject *parent) : TavrixDevPlugin(parent) {}

Tavrix::DevicesResolver *ReplayDevPlugin::resolver() const
{
    return Tavrix::ReplayResolver::resolver();
}

QStringList ReplayDevPlugin::devnames() const
{
    return {Tavrix::ReplayTypeInfo::typeName()};
}

void ReplayDevPlugin::actionExec(ActionTypes type, QSharedPointer<Tavrix::Device> dev, QWidget *parent) const
{
    auto *replay = qobject_cast<Tavrix::ReplayDevice *>(dev.data());
    if (type != ActionDevConfig || !replay || replay->adcIsRunning())
        return;
    // A null result here only preselects the recorded rate. The clone below is what gets changed,
    // so cancelling leaves the device's own configuration unedited.
    const auto *current = dynamic_cast<const Tavrix::ReplayConfig *>(replay->config());
    const QStringList items = {tr("At the recorded rate"), tr("As fast as processing takes it")};
    bool ok = false;
    const QString choice = QInputDialog::getItem(parent, tr("Replay"), replay->devStrFull() + QLatin1Char('\n') +
                                                     tr("Play the recording:"),
                                                 items, current && !current->paced() ? 1 : 0, false, &ok);
    if (!ok)
        return;
    std::unique_ptr<Tavrix::DeviceConfig> cfg(replay->config()->clone());
    auto *rc = dynamic_cast<Tavrix::ReplayConfig *>(cfg.get());
    if (!rc)
        return;
    // The choice comes back as text and is told apart by comparison, so the two items must stay
    // different in every translation.
    rc->setPaced(choice == items.first());
    const Tavrix::Error err = replay->configure(rc);
    if (!err.isSuccess())
        QMessageBox::critical(parent, tr("Replay"), err.msg(), QMessageBox::Ok);
}

bool ReplayDevPlugin::actionEnabled(ActionTypes type, QSharedPointer<Tavrix::Device> dev) const
{
    auto *replay = qobject_cast<Tavrix::ReplayDevice *>(dev.data());
    return type == ActionDevConfig && replay && !replay->adcIsRunning();
}
