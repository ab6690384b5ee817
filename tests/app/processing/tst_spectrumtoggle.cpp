#include <QThread>
#include <QtTest>

#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/datablock.h"
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"
#include "processing/spectrumgraphplugin.h"
#include "processing/spectrumplugin.h"
#include "support/fakedevices.h"
#include "support/fakeruncontext.h"

using namespace TavrixStudio;

// The settings dialog switches the spectrum plugin in the GUI thread while the
// block worker reads its active state for every block: built for ThreadSanitizer,
// which reports any unsynchronised access.
class TestSpectrumToggle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void toggleDuringUnpacedRun();
};

void TestSpectrumToggle::toggleDuringUnpacedRun()
{
    TavrixTest::FakeRunContext context;
    InDataChannelsConfig channels;
    InReceiveLauncher launcher;
    context.channels = &channels;
    context.launcher = &launcher;
    AdcBlockReceivePlugin blocks;
    SpectrumPlugin spectrum;
    SpectrumGraphPlugin graph;
    for (ProcessPlugin *p : QList<ProcessPlugin *>{&launcher, &blocks, &spectrum, &graph})
        context.appendPlugin(p);

    // Not tied to the clock: a read returns 100 ms of signal at once.
    const double chFreq = 10000.0;
    QSharedPointer<Fake::Device> dev = Fake::adcDevice("T", 2 * chFreq, {0, 1});
    dev->adcSignal = Fake::sine(1.0, 1000.0, chFreq);
    dev->afterRead = [](unsigned) { QThread::msleep(1); };
    blocks.setBlockTime(10.0, 10.0);

    bool lastHadSpectrum = false;
    bool lastHadGraph = false;
    int shown = 0;
    connect(&blocks, &AdcBlockReceivePlugin::receiveBlock, this, [&](const DataBlockList &list) {
        shown += list.size();
        lastHadSpectrum = list.last()->results.contains(QStringLiteral("Spectrum"));
        lastHadGraph = list.last()->results.contains(QStringLiteral("SpectrumGraphData"));
    });

    launcher.prepareDevices({dev});
    blocks.procStartPrepare();
    graph.procStartPrepare();
    launcher.procStart();
    QTRY_VERIFY(shown > 0);

    for (int i = 0; i < 300; ++i) {
        spectrum.procSetEnabled(i % 2 == 1);
        QCOMPARE(graph.procAviable(), i % 2 == 1);
        QCoreApplication::processEvents();
    }
    // Blocks cut after a switch follow it, the graph data with the spectrum.
    spectrum.procSetEnabled(false);
    QTRY_VERIFY(!lastHadSpectrum && !lastHadGraph);
    spectrum.procSetEnabled(true);
    QTRY_VERIFY(lastHadSpectrum && lastHadGraph);

    launcher.procStopRequest();
    blocks.procStopRequest();
    launcher.procStop();
    blocks.procStop();
    QCOMPARE(launcher.runningDevs(), 0);
    launcher.procClear();
    blocks.procClear();
}

QTEST_MAIN(TestSpectrumToggle)
#include "tst_spectrumtoggle.moc"
