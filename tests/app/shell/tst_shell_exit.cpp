// Leaving the workbench in the middle of a run, while the network is being
// browsed: every thread the window started (receivers, the block worker and
// its helpers, the output stream, discovery) has ended once the window is
// gone, whether it was closed first or destroyed outright, and the run lets
// go of its devices. Under the thread checker this also shows that nothing
// the threads read is released before they are joined.
#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/blockworkerpool.h"
#include "acquisition/inreceivelauncher.h"
#include "device/device.h"
#include "devices/devicetree.h"
#include "devices/networkbrowsermodel.h"
#include "kesto/kestoconfig.h"
#include "output/dacsignalsin.h"
#include "output/outsiggenaration.h"
#include "shell/environment.h"
#include "shell/framework/datablockprocessplugin.h"
#include "shell/mainwindow.h"
#include "support/testsettings.h"

#include <kestosim.h>

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QSettings>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

using namespace TavrixStudio;

namespace {

const char *const World = R"(
[world]
speed = 1

[module Nuvik]
serial = X1
location = usb-x1
ip = 127.0.11.1
instance = bench-x1
ch1 = sine amp=1 freq=1000 noise=30e-6
ch2 = sine amp=0.5 freq=250 noise=30e-6
ch31 = dac ch=1

[module Pevor]
serial = X2
location = pcie-x2
ch1 = sine amp=1 freq=500 noise=30e-6
)";

// Slow enough that the block worker and its helpers are always in the middle
// of a batch when the window goes.
class SlowBlockPlugin : public DataBlockProcessPlugin
{
public:
    explicit SlowBlockPlugin(QObject *parent) : DataBlockProcessPlugin("SlowBlockPlugin", false, parent) {}
    void blockProcess(QSharedPointer<DataBlock>) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void blockShowResult(QSharedPointer<DataBlock>) override {}
};

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

class TestShellExit : public QObject
{
    Q_OBJECT

    int m_baseline = 0;

    // Two channels on each module, so that the block worker shares batches
    // with its helpers; optionally a streamed sine on the Nuvik's first DAC.
    static void configure(const QSharedPointer<Tavrix::Device> &dev, bool generate)
    {
        std::unique_ptr<Tavrix::kestoConfig> cfg(static_cast<Tavrix::kestoConfig *>(dev->config()->clone()));
        for (int i = 0; i < 32; ++i)
            cfg->setAdcChEnabled(i, i < 2);
        cfg->setFreqAdc(100000.0);
        if (generate && dev->name() == QLatin1String("Nuvik")) {
            cfg->outSyncSetRamMode(Tavrix::OutSyncRamModeStream);
            cfg->outSyncDacSetSignal(0,
                                     QSharedPointer<Tavrix::DacSignalSin>::create(1.0, 0.0, 1000.0, 0.0, false));
            cfg->outSyncDacChEnable(0, true);
        }
        QVERIFY(dev->configure(cfg.get()).isSuccess());
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        Q_INIT_RESOURCE(icons);
        TavrixTest::clearSettings();
        QCOMPARE(KestoSim_LoadWorld(World), 0);
        QSettings().setValue("TavrixEnviroment/NetworkBrowserModel/Enabled", true);
        m_baseline = threadCount();
    }

    void quitDuringARun_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<bool>("generate");
        QTest::newRow("closed") << true << false;
        QTest::newRow("destroyed without a close") << false << false;
        QTest::newRow("closed while generating") << true << true;
        QTest::newRow("destroyed while generating") << false << true;
    }

    void quitDuringARun()
    {
        QFETCH(bool, closeFirst);
        QFETCH(bool, generate);
        auto window = std::make_unique<MainWindow>();
        window->show();
        Environment *env = Environment::instance();
        QTRY_COMPARE(env->deviceTree()->selectedList().size(), 2);
        for (const QSharedPointer<Tavrix::Device> &dev : env->deviceTree()->selectedList()) {
            configure(dev, generate);
            if (QTest::currentTestFailed())
                return;
        }
        auto *blocks = qobject_cast<AdcBlockReceivePlugin *>(env->plugin("AdcBlockReceivePlugin"));
        QVERIFY(blocks);
        blocks->setBlockTime(10.0, 10.0);
        env->appendPlugin(new SlowBlockPlugin(window.get()));

        QStringList boxes;
        QTimer boxWatch;
        connect(&boxWatch, &QTimer::timeout, this, [&boxes] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle() + ": " + box->text();
                box->close();
            }
        });
        boxWatch.start(10);
        window->findChild<QAction *>("actionStart")->trigger();
        QCOMPARE(env->receiveLauncher()->runningDevs(), 2);
        if (generate)
            QCOMPARE(env->outGeneration()->runningDevs(), 1);
        // Blocks of both channels of every module have gone through the worker.
        QTRY_VERIFY_WITH_TIMEOUT(blocks->lastDataBlocks().size() == 4 &&
                                     !blocks->lastDataBlocks().contains(QSharedPointer<DataBlock>()),
                                 20000);
        QVERIFY(env->netBrowserModel()->browsing());
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
        QVERIFY(threadCount() > m_baseline);

        if (closeFirst)
            QVERIFY(window->close());
        window.reset();

        QCOMPARE(env->receiveLauncher()->runningDevs(), 0);
        QVERIFY(env->receiveLauncher()->receivers().isEmpty());
        QCOMPARE(env->outGeneration()->runningDevs(), 0);
        QVERIFY(!env->netBrowserModel()->browsing());
        // The run's channels no longer hold its devices.
        QVERIFY(env->channelsConfig()->channels().isEmpty());
        // A joined thread leaves the process a moment after its join returns.
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), m_baseline, 5000);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
    }
};

QTEST_MAIN(TestShellExit)
#include "tst_shell_exit.moc"
