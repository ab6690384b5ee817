// The asynchronous I/O dialog on a simulated module, opened through the
// module plugin's action as the device menu does.
#include "core/units.h"
#include "devices/kestoasynciodialog.h"
#include "kesto/kesto.h"
#include "kesto/kestoconfig.h"
#include "kestotoolsfixture.h"
#include "output/dacsignalconst.h"
#include "output/devoutsyncmodeimpl.h"
#include "shell/framework/qhexspinbox.h"
#include "shell/framework/qledindicator.h"
#include "support/simworld.h"
#include "support/testsettings.h"

#include <kestosim.h>

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

// Two modules for the tests to choose from. The ch31 line feeds DAC 1 of Nuvik back to an ADC
// channel, which dacLoopbackVolts() reads at zero-based index 30, so the two must change together.
// The serial N1 and the location usb-1 are repeated in the expected window title.
const char *const World = R"(
[world]
speed = unpaced

[module Nuvik]
serial = N1
location = usb-1
ch31 = dac ch=1

[module Pevor]
serial = P1
location = pcie-1
)";

// Finds a widget by class and object name together, so a widget of another class under the same
// name counts as missing too. The warning tells which lookup failed.
template <typename T> T *child(QWidget *dlg, const QString &name)
{
    T *w = dlg->findChild<T *>(name);
    if (!w)
        qWarning("no widget %s", qPrintable(name));
    return w;
}

// Bits of the LEDs that are lit, in the given family ("asyncOutLed" or "asyncInLed").
QList<int> litLeds(QWidget *dlg, const QString &family)
{
    QList<int> bits;
    // Eighteen bits cover inputs 1 to 16 plus DI_SYN1 and DI_SYN2 at bits 16 and 17. A missing LED
    // counts as unlit. The result ascends, so expected lists must be written in ascending order.
    for (int bit = 0; bit < 18; ++bit) {
        auto *led = dlg->findChild<QLedIndicator *>(family + QString::number(bit));
        if (led && led->isChecked())
            bits << bit;
    }
    return bits;
}

// Asks the simulator instead of the device object or the dialog, so the tests see what really
// reached the module.
unsigned simDigOut(const char *serial)
{
    double dac1 = 0, dac2 = 0;
    unsigned dig = 0;
    KestoSim_GetOutputs(serial, &dac1, &dac2, &dig);
    return dig;
}

double simDac1(const char *serial)
{
    double dac1 = 0, dac2 = 0;
    unsigned dig = 0;
    KestoSim_GetOutputs(serial, &dac1, &dac2, &dig);
    return dac1;
}

// Generation that runs without touching the module, for modules whose build
// registers no output modes of its own.
class IdleMode : public Tavrix::DevOutSyncModeImpl
{
public:
    // The caller passes the configuration's outSyncRamMode(), so that outSyncMode() answers with
    // the very mode that the configuration names.
    explicit IdleMode(int mode) : m_mode(mode) {}
    int outSyncMode() const override { return m_mode; }
    // The signal is dropped, and like the other steps this returns a default error, which has to
    // count as success for outSyncGenStart() to succeed in the test.
    Tavrix::Error outSyncModeImplSigSet(QSharedPointer<Tavrix::OutRamSignalGenerator>) override { return {}; }
    Tavrix::Error outSyncModeImplStartPrepare() override { return {}; }
    Tavrix::Error outSyncModeImplStart() override { return {}; }
    Tavrix::Error outSyncModeImplStopRequest(unsigned) override { return {}; }
    Tavrix::Error outSyncModeImplStopWait() override { return {}; }
    Tavrix::Error outSyncModeImplSigUpdate() override { return {}; }

private:
    int m_mode;
};

// Replaces the whole content of the box: without selectAll() the keys would be added to the digits
// already there. Return ends the editing, which is the moment the dialog takes the value over to
// its LEDs.
void typeHex(QWidget *dlg, const QString &text)
{
    auto *hex = child<QHexSpinBox>(dlg, "asyncOutHexVal");
    hex->setFocus();
    hex->selectAll();
    QTest::keyClicks(hex, text);
    QTest::keyClick(hex, Qt::Key_Return);
}

} // namespace

// Each test and each data row starts with a newly loaded World. Some tests open the dialog through
// the plugin action and drive it with a ModalWatcher; others build it on the stack and click its
// widgets directly.
class TstKestoAsyncIo : public QObject
{
    Q_OBJECT

    TavrixTest::SimWorld m_world;

private slots:
    // Fixes the decimal separator and number format, so that number boxes and texts do not depend
    // on the machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        // A failed check in init() makes Qt Test skip the test function, so no test runs on a
        // world that did not load.
        QVERIFY2(m_world.load(World), qPrintable(m_world.error()));
    }
    // Runs after a failed test as well, so a fault added by one data row cannot reach the next
    // one.
    void cleanup() { m_world.clearFaults(); }

    // Write 0x5 to the digital outputs and read it back through the loopback;
    // write 1.5 V to DAC 1; both come back at the next opening.
    void writeReadAndReopen()
    {
        ToolsFixture f;
        QVERIFY(f.select("Nuvik"));
        QVERIFY(f.action(TavrixDevPlugin::ActionDevAsyncIo)->isEnabled());
        QStringList title;
        QList<int> litOut, litIn;
        QString inText;
        // Starts at a value the later check rejects, so a script that never ran cannot pass for
        // "nothing written".
        unsigned writtenBeforeOutput = 0xffff;
        {
            ModalWatcher script("The asynchronous I/O dialog");
            // Queued before the action is triggered, because trigger() does not return while the
            // modal dialog is open. The lambda just collects values: a failing QCOMPARE in here
            // would leave only the lambda, skip accept() and keep the dialog open.
            script.then([&](QWidget *dlg) {
                title << dlg->windowTitle();
                typeHex(dlg, "5");
                litOut = litLeds(dlg, "asyncOutLed");
                writtenBeforeOutput = simDigOut("N1");
                QTest::mouseClick(child<QPushButton>(dlg, "asyncOutBtn"), Qt::LeftButton);
                QTest::mouseClick(child<QPushButton>(dlg, "asyncInBtn"), Qt::LeftButton);
                litIn = litLeds(dlg, "asyncInLed");
                inText = child<QLineEdit>(dlg, "asyncInHexEdit")->text();
                child<QDoubleSpinBox>(dlg, "asyncDacVal0")->setValue(1.5);
                QTest::mouseClick(child<QPushButton>(dlg, "asyncDacBtn0"), Qt::LeftButton);
                qobject_cast<QDialog *>(dlg)->accept();
            });
            f.action(TavrixDevPlugin::ActionDevAsyncIo)->trigger();
            // Shows that the queued step was used up; the values compared below come from it.
            QCOMPARE(script.pending(), 0);
            QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(";")));
        }
        QCOMPARE(title, QStringList{"Asynchronous Input/Output. Nuvik-P-EU-D, N1 (usb-1)"});
        // 0x5 is binary 101, which lights bits 0 and 2.
        QCOMPARE(litOut, (QList<int>{0, 2}));
        QCOMPARE(writtenBeforeOutput, 0u); // only "Output" writes
        QCOMPARE(simDigOut("N1"), 5u);
        QCOMPARE(litIn, (QList<int>{0, 2}));
        // Five hexadecimal digits are enough for all 18 input bits, whose largest value is
        // 0x3ffff.
        QCOMPARE(inText, QStringLiteral("0x00005"));
        QVERIFY(qAbs(simDac1("N1") - 1.5) < 1e-3);
        // Unlike the check above, this one goes through the wiring and the ADC, hence the
        // tolerance ten times as wide. It also reconfigures the module's ADC channels.
        QVERIFY(qAbs(dacLoopbackVolts(f.tree->deviceList()[0]) - 1.5) < 0.01);

        double dacShown = 0;
        // Neither this -1 nor the 0 above is an expected result, so values left unread are
        // noticed.
        int hexShown = -1;
        ModalWatcher again("The asynchronous I/O dialog");
        again.then([&](QWidget *dlg) {
            litOut = litLeds(dlg, "asyncOutLed");
            hexShown = child<QHexSpinBox>(dlg, "asyncOutHexVal")->value();
            dacShown = child<QDoubleSpinBox>(dlg, "asyncDacVal0")->value();
            qobject_cast<QDialog *>(dlg)->accept();
        });
        f.action(TavrixDevPlugin::ActionDevAsyncIo)->trigger();
        QCOMPARE(again.pending(), 0);
        QCOMPARE(litOut, (QList<int>{0, 2}));
        QCOMPARE(hexShown, 5);
        QCOMPARE(dacShown, 1.5);
        QSettings set;
        QCOMPARE(set.value("KestoAsyncIoDialog/AsyncOutDigVal").toUInt(), 5u);
        QCOMPARE(set.value("KestoAsyncIoDialog/AsyncOutDacVal0").toDouble(), 1.5);
    }

    // The LEDs and the hexadecimal box follow each other; nothing is written
    // until "Output", and a typed value reaches the LEDs once editing ends.
    void ledsAndHexFollowEachOther()
    {
        // Has to be stored before the dialog is built, which takes its starting value from here.
        QSettings().setValue("KestoAsyncIoDialog/AsyncOutDigVal", 5u);
        ToolsFixture f;
        auto dev = f.select("Nuvik").objectCast<Tavrix::kesto>();
        QVERIFY(dev);
        // Built directly and never run as a modal dialog, so the test can click and compare in
        // plain sequence without a ModalWatcher.
        KestoAsyncIoDialog dlg(nullptr, dev);
        QCOMPARE(litLeds(&dlg, "asyncOutLed"), (QList<int>{0, 2}));
        auto *hex = child<QHexSpinBox>(&dlg, "asyncOutHexVal");
        QCOMPARE(hex->value(), 5);
        // DO2 is the second LED from the right.
        QTest::mouseClick(child<QLedIndicator>(&dlg, "asyncOutLed1"), Qt::LeftButton);
        // Widget names count from zero, so asyncOutLed1 is bit 1, and 5 + 2 = 7.
        QCOMPARE(hex->value(), 7);
        QCOMPARE(simDigOut("N1"), 0u);

        hex->setFocus();
        hex->selectAll();
        QTest::keyClicks(hex, "f0");
        // Still the bits of 7: the typed digits have not been committed yet.
        QCOMPARE(litLeds(&dlg, "asyncOutLed"), (QList<int>{0, 1, 2}));
        QTest::keyClick(hex, Qt::Key_Return);
        // Return commits 0xf0, whose set bits are 4 to 7.
        QCOMPARE(litLeds(&dlg, "asyncOutLed"), (QList<int>{4, 5, 6, 7}));
        QTest::mouseClick(child<QPushButton>(&dlg, "asyncOutBtn"), Qt::LeftButton);
        QCOMPARE(simDigOut("N1"), 0xf0u);
    }

    // Inputs: digital outputs loop back on inputs 1 to 16, DI_SYN1 and DI_SYN2
    // read high with their pull-ups on.
    void inputsShownAsLedsAndHex_data()
    {
        QTest::addColumn<unsigned>("out");
        QTest::addColumn<unsigned>("pullups");
        QTest::addColumn<QList<int>>("lit");
        QTest::addColumn<QString>("text");
        QTest::newRow("0x1f") << 0x1fu << 0u << QList<int>{0, 1, 2, 3, 4} << "0x0001f";
        // Bit 0 comes from the loopback and bits 16 and 17 from the two pull-ups: 0x1 + 0x10000 +
        // 0x20000 = 0x30001.
        QTest::newRow("0x30001") << 0x1u
                                 << unsigned(Tavrix::kestoConfig::PullupSyn1 |
                                             Tavrix::kestoConfig::PullupSyn2)
                                 << QList<int>{0, 16, 17} << "0x30001";
        QTest::newRow("zero") << 0u << 0u << QList<int>{} << "0x00000";
    }
    void inputsShownAsLedsAndHex()
    {
        QFETCH(unsigned, out);
        QFETCH(unsigned, pullups);
        QFETCH(QList<int>, lit);
        QFETCH(QString, text);
        ToolsFixture f;
        auto dev = f.select("Nuvik").objectCast<Tavrix::kesto>();
        QVERIFY(dev);
        // The pull-ups are set on a copy of the configuration and reach the module through
        // configure(), before the dialog reads the inputs.
        std::unique_ptr<Tavrix::DeviceConfig> cfg(dev->config()->clone());
        static_cast<Tavrix::kestoConfig *>(cfg.get())->setPullups(pullups);
        QVERIFY(dev->configure(cfg.get()).isSuccess());
        // Written through the device and not through the dialog, so this test depends on the
        // dialog's input side alone.
        QVERIFY(dev->devOutAsyncDig()->outAsyncDigAll(out, 0).isSuccess());
        KestoAsyncIoDialog dlg(nullptr, dev);
        QTest::mouseClick(child<QPushButton>(&dlg, "asyncInBtn"), Qt::LeftButton);
        QCOMPARE(litLeds(&dlg, "asyncInLed"), lit);
        QCOMPARE(child<QLineEdit>(&dlg, "asyncInHexEdit")->text(), text);
    }

    // A failing device call shows one box with the device, the step and the
    // error, and leaves what was shown or entered as it was.
    void failuresShowOneBoxAndKeepValues_data()
    {
        // The simulated call that is made to fail, the button that leads to it, then the caption
        // and the step text expected in the box.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("what");
        QTest::newRow("output") << "Kesto_AsyncOutDig"
                                << "asyncOutBtn"
                                << "Write digital outputs"
                                << "Write digital outputs error";
        QTest::newRow("input") << "Kesto_AsyncInDig"
                               << "asyncInBtn"
                               << "Read digital inputs"
                               << "Read digital inputs error";
        // Uses the button of DAC 2, the row in which the test enters -2.25.
        QTest::newRow("dac") << "Kesto_AsyncOutDac"
                             << "asyncDacBtn1"
                             << "Write DAC value"
                             << "Write DAC value error";
    }
    void failuresShowOneBoxAndKeepValues()
    {
        QFETCH(QString, call);
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, what);
        ToolsFixture f;
        auto dev = f.select("Nuvik").objectCast<Tavrix::kesto>();
        QVERIFY(dev);
        KestoAsyncIoDialog dlg(nullptr, dev);
        // Gives the input field a shown value, 0x00000, before anything fails, so the test can
        // tell that a failed read leaves it alone.
        QTest::mouseClick(child<QPushButton>(&dlg, "asyncInBtn"), Qt::LeftButton);
        typeHex(&dlg, "3");
        child<QDoubleSpinBox>(&dlg, "asyncDacVal1")->setValue(-2.25);
        // Added only after the first read; in the "input" row that read would otherwise fail
        // already.
        QVERIFY(m_world.addFault(call + " code=-9") >= 0);
        ModalWatcher script("The asynchronous I/O dialog");
        // The answer to the message box is queued before the click, since the box is modal and
        // holds the click up until it is closed.
        script.thenMessage();
        QTest::mouseClick(child<QPushButton>(&dlg, button), Qt::LeftButton);
        QCOMPARE(script.seen().size(), 1);
        // For the "dac" row this gives "Write DAC value|Nuvik-P-EU-D, N1: Write DAC value error
        // (-9): ". Only the beginning is compared, which leaves the wording of the error itself
        // open.
        const QString expected = caption + "|Nuvik-P-EU-D, N1: " + what + " (-9): ";
        QVERIFY2(script.seen()[0].startsWith(expected), qPrintable(script.seen()[0]));
        QCOMPARE(child<QLineEdit>(&dlg, "asyncInHexEdit")->text(), QStringLiteral("0x00000"));
        QCOMPARE(child<QHexSpinBox>(&dlg, "asyncOutHexVal")->value(), 3);
        // The typed 3 is still shown as bits 0 and 1, also after the failed write.
        QCOMPARE(litLeds(&dlg, "asyncOutLed"), (QList<int>{0, 1}));
        QCOMPARE(child<QDoubleSpinBox>(&dlg, "asyncDacVal1")->value(), -2.25);
    }

    // While generation runs on DAC 1 its row is disabled; DAC 2 stays usable.
    void dacRowOfRunningGenerationDisabled()
    {
        ToolsFixture f;
        auto dev = f.select("Nuvik").objectCast<Tavrix::kesto>();
        QVERIFY(dev);
        {
            // With no generation running both rows are enabled, so the disabled row further down
            // must come from the generation. The braces destroy this dialog before the module is
            // reconfigured.
            KestoAsyncIoDialog idle(nullptr, dev);
            QVERIFY(child<QPushButton>(&idle, "asyncDacBtn0")->isEnabled());
            QVERIFY(child<QPushButton>(&idle, "asyncDacBtn1")->isEnabled());
        }
        std::unique_ptr<Tavrix::DeviceConfig> cfg(dev->config()->clone());
        auto *kc = static_cast<Tavrix::kestoConfig *>(cfg.get());
        // Output channels count from zero: channel 0 is DAC 1 and belongs to the widgets ending in
        // 0.
        kc->outSyncDacChEnable(0, true);
        kc->outSyncDacSetSignal(0, QSharedPointer<Tavrix::DacSignal>(new Tavrix::DacSignalConst(1.0)));
        QVERIFY(dev->configure(kc).isSuccess());
        // Must be registered before outSyncGenStart(), and takes its number from the configuration
        // just applied.
        dev->outSyncAddMode(new IdleMode(kc->outSyncRamMode()));
        const Tavrix::Error started = dev->outSyncGenStart();
        QVERIFY2(started.isSuccess(), qPrintable(started.msg()));
        // Stops the generation even if a check below returns early. The dialog is declared later
        // and so is destroyed first, while generation is still running.
        auto stop = qScopeGuard([&] { dev->outSyncGenStop(); });
        QVERIFY(dev->outSyncGenRunning());

        // Created after the start, so the test covers the state found at opening and not a change
        // while the dialog is open.
        KestoAsyncIoDialog dlg(nullptr, dev);
        QVERIFY(!child<QPushButton>(&dlg, "asyncDacBtn0")->isEnabled());
        QVERIFY(!child<QDoubleSpinBox>(&dlg, "asyncDacVal0")->isEnabled());
        QVERIFY(child<QPushButton>(&dlg, "asyncDacBtn1")->isEnabled());
        QVERIFY(child<QDoubleSpinBox>(&dlg, "asyncDacVal1")->isEnabled());
        // The label counts from one while the widget name counts from zero.
        QCOMPARE(child<QPushButton>(&dlg, "asyncDacBtn1")->text(), QStringLiteral("Output to DAC2"));
        QCOMPARE(child<QDoubleSpinBox>(&dlg, "asyncDacVal1")->suffix(), " " + Tavrix::Units::V()->name());
    }

    // Selecting this module enables the asynchronous I/O action, while interface configuration and
    // firmware update stay disabled.
    void pevorOffersOnlyAsyncIoOfTheTools()
    {
        ToolsFixture f;
        QVERIFY(f.select("Pevor"));
        QVERIFY(f.action(TavrixDevPlugin::ActionDevAsyncIo)->isEnabled());
        QVERIFY(!f.action(TavrixDevPlugin::ActionDevIfaceConfig)->isEnabled());
        QVERIFY(!f.action(TavrixDevPlugin::ActionDevUpdateFirmware)->isEnabled());
    }

private:
    // Mean of DAC loopback channel 31 over a short acquisition.
    static double dacLoopbackVolts(QSharedPointer<Tavrix::Device> devPtr);
};

// Acquires from a single channel, so each sample belongs to it and a plain mean is enough. A
// failure gives NaN, and since comparisons with NaN are false, the caller's tolerance check then
// fails too.
double TstKestoAsyncIo::dacLoopbackVolts(QSharedPointer<Tavrix::Device> devPtr)
{
    auto dev = devPtr.objectCast<Tavrix::kesto>();
    std::unique_ptr<Tavrix::DeviceConfig> cfg(dev->config()->clone());
    auto *kc = static_cast<Tavrix::kestoConfig *>(cfg.get());
    // Sets all 32 channels, which also switches off those the cloned configuration had enabled.
    for (int ch = 0; ch < 32; ++ch)
        kc->setAdcChEnabled(ch, ch == 30);
    if (!dev->configure(kc).isSuccess() || !dev->adcStart().isSuccess())
        return qQNaN();
    QVector<double> buf(100);
    unsigned got = 0;
    // Fewer than 100 samples may arrive; the mean is taken over the number received.
    const bool ok = dev->adcGetData(buf.data(), unsigned(buf.size()), 0, 1000, &got).isSuccess();
    // Comes before the result is examined, so acquisition also ends when reading failed.
    dev->adcStop();
    if (!ok || got == 0)
        return qQNaN();
    double sum = 0;
    for (unsigned i = 0; i < got; ++i)
        sum += buf[int(i)];
    return sum / got;
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TstKestoAsyncIo)
#include "tst_kestoasyncio.moc"
