#pragma once

#include "device/devicenetworkbrowser.h"

namespace Tavrix {

// Watches the network services of Nuvik modules through the module API's
// browse calls and reports them as nuvikSvcRecord values.
// Threads: as DeviceNetworkBrowser; run() touches nothing but the API and the
// base class's record list.
class nuvikNetBrowser : public DeviceNetworkBrowser
{
    Q_OBJECT

public:
    explicit nuvikNetBrowser(QObject *parent = nullptr);
    ~nuvikNetBrowser() override;

protected:
    void run() override;
};

} // namespace Tavrix
