#pragma once

#include "device/tavrixdevplugin.h"

#include <functional>

// The module family in the device tree: serves "Nuvik" and "Pevor" through
// kestoResolver and carries out the four device actions. The dialogs behind
// the actions belong to the application, which registers one handler per
// action with setActionHandler(); an action without a handler is not offered.
// Threads: GUI thread only.
class KestoDevPlugin : public TavrixDevPlugin
{
    Q_OBJECT

public:
    using ActionHandler = std::function<void(QSharedPointer<Tavrix::Device> dev, QWidget *parent)>;

    explicit KestoDevPlugin(QObject *parent = nullptr);

    Tavrix::DevicesResolver *resolver() const override;
    QStringList devnames() const override;
    void actionExec(ActionTypes type, QSharedPointer<Tavrix::Device> dev, QWidget *parent) const override;
    bool actionEnabled(ActionTypes type, QSharedPointer<Tavrix::Device> dev) const override;

    // Installs (or, with an empty handler, removes) what runs the action.
    static void setActionHandler(ActionTypes type, ActionHandler handler);
    static bool hasActionHandler(ActionTypes type);
};
