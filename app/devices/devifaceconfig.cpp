/*
 * Runs the edit of a module's Ethernet settings as one blocking flow: the module's configuration
 * is read into a NuvikEthConfig object, copied into the dialog's plain Config, edited, put back
 * into the same object and written to the module. The getters and setters work on that object
 * alone; the device handle is needed just for the read and the write. A step runs only if the one
 * before it returned 0, and a nonzero code from the read, the copying or the write ends the flow
 * with a message and becomes the result.
 */
#include "devices/devifaceconfig.h"

#include "device/device.h"
#include "devices/devifaceconfigdialog.h"
#include "kesto/kesto.h"

#include <nuvikapi.h>

#include <QCoreApplication>
#include <QMessageBox>

#include <cstring>

namespace TavrixStudio {

namespace {

QString apiText(int code)
{
    return Tavrix::kesto::error(code).msg();
}

// Calls the getters in turn until one returns nonzero and passes that code on. The values are
// collected in locals first, so config takes either all of them or none.
int readConfig(NuvikEthConfig cfg, DevIfaceConfigDialog::Config &config)
{
    uint32_t addr = 0, mask = 0, gate = 0;
    int enabled = 0, autoIp = 0, userMacEnabled = 0;
    uint8_t userMac[NUVIK_MAC_SIZE] = {}, factoryMac[NUVIK_MAC_SIZE] = {};
    char name[NUVIK_INSTANCE_NAME_SIZE] = {};
    int res = Nuvik_EthConfigGetIPv4Addr(cfg, &addr);
    if (res == 0)
        res = Nuvik_EthConfigGetIPv4Mask(cfg, &mask);
    if (res == 0)
        res = Nuvik_EthConfigGetIPv4Gate(cfg, &gate);
    if (res == 0)
        res = Nuvik_EthConfigGetEnabled(cfg, &enabled);
    if (res == 0)
        res = Nuvik_EthConfigGetAutoIPEnabled(cfg, &autoIp);
    if (res == 0)
        res = Nuvik_EthConfigGetUserMACEnabled(cfg, &userMacEnabled);
    if (res == 0)
        res = Nuvik_EthConfigGetUserMac(cfg, userMac);
    if (res == 0)
        res = Nuvik_EthConfigGetFactoryMac(cfg, factoryMac);
    if (res == 0)
        res = Nuvik_EthConfigGetInstanceName(cfg, name, sizeof(name));
    if (res != 0)
        return res;
    config.ipAddr = addr;
    config.ipMask = mask;
    config.ipGate = gate;
    config.ethIfaceEnabled = enabled != 0;
    config.autoIPEnabled = autoIp != 0;
    config.userMacEnabled = userMacEnabled != 0;
    config.userMac = QByteArray(reinterpret_cast<const char *>(userMac), NUVIK_MAC_SIZE);
    config.factoryMac = QByteArray(reinterpret_cast<const char *>(factoryMac), NUVIK_MAC_SIZE);
    // The length is bounded by the buffer, so a name that fills it without a terminating zero is
    // still read within bounds.
    config.instanceName = QString::fromUtf8(name, int(strnlen(name, sizeof(name))));
    return 0;
}

// A failure part way leaves cfg half updated. That stays without effect, because devIfaceConfig
// writes cfg to the module only after a 0 from here and otherwise just frees it.
int storeConfig(NuvikEthConfig cfg, const DevIfaceConfigDialog &dlg)
{
    int res = Nuvik_EthConfigSetIPv4Addr(cfg, dlg.ipAddr());
    if (res == 0)
        res = Nuvik_EthConfigSetIPv4Mask(cfg, dlg.ipMask());
    if (res == 0)
        res = Nuvik_EthConfigSetIPv4Gate(cfg, dlg.ipGate());
    if (res == 0)
        res = Nuvik_EthConfigSetEnabled(cfg, dlg.ethIfaceEnabled());
    if (res == 0)
        res = Nuvik_EthConfigSetAutoIPEnabled(cfg, dlg.autoIPEnabled());
    if (res == 0)
        res = Nuvik_EthConfigSetUserMACEnabled(cfg, dlg.userMacEnabled());
    if (res == 0) {
        uint8_t mac[NUVIK_MAC_SIZE] = {};
        const QByteArray userMac = dlg.userMac();
        // The buffer starts as zeros and the copy is limited to its size: a shorter array leaves
        // the remaining bytes zero, a longer one is cut.
        memcpy(mac, userMac.constData(), size_t(qMin(userMac.size(), NUVIK_MAC_SIZE)));
        res = Nuvik_EthConfigSetUserMac(cfg, mac);
    }
    if (res == 0)
        res = Nuvik_EthConfigSetInstanceName(cfg, dlg.instanceName().toUtf8().constData());
    // Without the tick no password call is made, so a plain change of address puts no new password
    // into the configuration.
    if (res == 0 && dlg.setNewPassReq()) {
        QByteArray pass = dlg.newPass().toUtf8();
        res = Nuvik_EthConfigSetNewPassword(cfg, pass.constData());
        pass.fill('\0');
    }
    return res;
}

} // namespace

Tavrix::Error devIfaceConfig(QSharedPointer<Tavrix::Device> dev, QWidget *parent,
                             const std::function<void()> &refreshDevices)
{
    auto *module = qobject_cast<Tavrix::kesto *>(dev.data());
    // A null pointer fails the cast just as another device class does; both end as success with
    // nothing shown.
    if (!module)
        return Tavrix::Success();
    const KestoHandle handle = module->devHandle();

    NuvikEthConfig cfg = nullptr;
    if (Nuvik_EthConfigCreate(&cfg) != 0 || !cfg)
        return Tavrix::Success();

    Tavrix::Error result = Tavrix::Success();
    // The object filled here is also the one written back, so settings the dialog does not offer
    // keep the values read from the module.
    int res = Nuvik_EthConfigRead(handle, cfg);
    if (res != 0) {
        QMessageBox::critical(
            parent, QCoreApplication::translate("KestoDevPlugin", "Read interface configuration"),
            QCoreApplication::translate("KestoDevPlugin", "Cannot read interface configuration: %1")
                .arg(apiText(res)));
        result = Tavrix::kesto::error(res);
    } else {
        DevIfaceConfigDialog::Config config;
        res = readConfig(cfg, config);
        if (res != 0) {
            QMessageBox::critical(
                parent, QCoreApplication::translate("KestoDevPlugin", "Get interface parameters"),
                QCoreApplication::translate("KestoDevPlugin", "Cannot get interface parameters: %1")
                    .arg(apiText(res)));
            result = Tavrix::kesto::error(res);
        } else {
            // 0x1BD is 0x100 + 0x080 + 0x020 + 0x010 + 0x008 + 0x004 + 0x001: every field flag but
            // FieldDevIface (0x040). That is why config.devIface can stay at its default 0 here.
            DevIfaceConfigDialog dlg(config, parent, 0x1BD);
            if (dlg.exec() == QDialog::Accepted) {
                res = storeConfig(cfg, dlg);
                if (res == 0) {
                    // The UTF-8 copy is overwritten before the result is looked at, so this
                    // happens after a failed write as well.
                    QByteArray passwd = dlg.passwd().toUtf8();
                    res = Nuvik_EthConfigWrite(handle, cfg, passwd.constData());
                    passwd.fill('\0');
                }
                if (res != 0) {
                    QMessageBox::critical(
                        parent,
                        QCoreApplication::translate("KestoDevPlugin", "Write interface configuration"),
                        QCoreApplication::translate("KestoDevPlugin",
                                                    "Cannot write interface configuration: Error %1: %2")
                            .arg(res)
                            .arg(apiText(res)));
                    result = Tavrix::kesto::error(res);
                } else {
                    QMessageBox::information(
                        parent,
                        QCoreApplication::translate("KestoDevPlugin", "Write interface configuration"),
                        QCoreApplication::translate("KestoDevPlugin",
                                                    "Interface configuration was written successfully"));
                    // Over other interfaces the new address does not affect the connection, so no
                    // refresh is needed. The refresh may close the device, so handle must not be
                    // used after this point; only cfg still is.
                    if (dev->iface() == Tavrix::DeviceInterfaceEthernet && refreshDevices)
                        refreshDevices();
                }
            }
        }
    }
    // Every path since the successful create comes through here. An early return added above would
    // leak cfg.
    Nuvik_EthConfigFree(cfg);
    return result;
}

} // namespace TavrixStudio
