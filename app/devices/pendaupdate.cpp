/*
 * Updates a module's firmware by way of the external tool that PendaDialog runs. The user picks a
 * file, the tool's arguments are built while the device is still open, then the module is switched
 * to its bootloader and closed, and the dialog runs the tool. That order matters, because serial
 * and address come from the open device.
 */
#include "devices/pendaupdate.h"

#include "devices/pendadialog.h"
#include "kesto/nuvik.h"

#include <nuvikapi.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

namespace TavrixStudio {

namespace {

// Holds the full path of the last chosen file, so the file dialog opens in its directory with it
// preselected.
const QString firmwareDirKey = QStringLiteral("DevPlugins/kesto/firmwareDir");
constexpr unsigned finishDelayMs = 2500;
constexpr int bootloaderRestartMs = 2000;

// Keeps the window alive while waiting, in slices of at most 100 ms: 250 ms become about 100, 100
// and 50. User input is handled too, so other slots may run before it returns.
void waitResponsive(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(int(qMin<qint64>(100, ms - elapsed.elapsed())), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace

// Every argument is its own list entry, so a path with spaces needs no quoting. An empty serial
// leaves the option out, and an interface other than USB or Ethernet adds no interface word.
QStringList pendaArguments(const QString &serial, int iface, const QString &address, const QString &file)
{
    QStringList args;
    if (!serial.isEmpty())
        args << QStringLiteral("--serial=") + serial;
    if (iface == Tavrix::DeviceInterfaceUsb) {
        args << QStringLiteral("usb");
    } else if (iface == Tavrix::DeviceInterfaceEthernet) {
        args << QStringLiteral("--tftp-ip-addr=") + address << QStringLiteral("tftp");
    }
    args << QStringLiteral("-r") << QStringLiteral("--recovery") << QStringLiteral("--hash")
         << QStringLiteral("--con-time=5000") << QStringLiteral("--devname=Nuvik") << file;
    return args;
}

// An error comes back only when the switch to the bootloader fails. Another device type, a null
// pointer, a cancelled file choice and a failed tool run all return success; the dialog itself
// reports the tool's errors.
Tavrix::Error devUpdateFirmware(QSharedPointer<Tavrix::Device> dev, QWidget *parent,
                                const std::function<void()> &refreshDevices)
{
    auto *nuvik = qobject_cast<Tavrix::Nuvik *>(dev.data());
    if (!nuvik)
        return Tavrix::Success();

    QSettings settings;
    const QString lastFile = settings.value(firmwareDirKey).toString();
    const QString file = QFileDialog::getOpenFileName(
        parent, QCoreApplication::translate("KestoDevPlugin", "Choice of firmware file"), lastFile,
        QCoreApplication::translate("KestoDevPlugin", "Firmware files") + QStringLiteral("(*.bin);;") +
            QCoreApplication::translate("KestoDevPlugin", "All files") + QStringLiteral("(*.*)"));
    if (file.isEmpty())
        return Tavrix::Success();
    // Stored before the update starts, so the choice is remembered even if the switch fails.
    settings.setValue(firmwareDirKey, file);

    const int iface = nuvik->iface();
    // Read before the switch: the module is gone from the API afterwards.
    const QString address = iface == Tavrix::DeviceInterfaceEthernet ? nuvik->ipAddr().toString() : QString();
    const QStringList args = pendaArguments(nuvik->serial(), iface, address, file);

    const int res = Nuvik_SwitchToBootloader(nuvik->devHandle());
    if (res != 0) {
        const Tavrix::Error err = Tavrix::kesto::error(res);
        QMessageBox::critical(
            parent, QCoreApplication::translate("KestoDevPlugin", "Switch to bootloader"),
            QCoreApplication::translate("KestoDevPlugin", "Cannot switch device to bootloader: %1")
                .arg(err.msg()));
        return err;
    }
    // Closed only after the switch, which needs the open handle; on a failed switch the device
    // stays open.
    nuvik->close();

    // The module needs a moment to come up as a bootloader on the network.
    if (iface == Tavrix::DeviceInterfaceEthernet)
        waitResponsive(bootloaderRestartMs);

    PendaDialog dlg(parent, args, finishDelayMs);
    // Blocks until the dialog closes, which it refuses while the tool runs, so the refresh below
    // comes after the tool has ended.
    dlg.exec();
    if (refreshDevices)
        refreshDevices();
    return Tavrix::Success();
}

} // namespace TavrixStudio
