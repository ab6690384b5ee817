#pragma once

#include "device/tavrixdevplugin.h"

// Recordings opened for replay in the device tree: serves the replay device
// family through ReplayResolver. Its configuration action asks whether a
// recording plays at its recorded rate or as fast as the run takes it; it is
// not offered while the replay acquires.
// Threads: GUI thread only.
class ReplayDevPlugin : public TavrixDevPlugin
{
    Q_OBJECT

public:
    explicit ReplayDevPlugin(QObject *parent = nullptr);

    Tavrix::DevicesResolver *resolver() const override;
    QStringList devnames() const override;
    void actionExec(ActionTypes type, QSharedPointer<Tavrix::Device> dev, QWidget *parent) const override;
    bool actionEnabled(ActionTypes type, QSharedPointer<Tavrix::Device> dev) const override;
};
