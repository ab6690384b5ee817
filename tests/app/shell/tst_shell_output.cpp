// A user's session over a simulated module: the configuration dialog opened by
// double-click, a DAC signal chosen in the signal dialog, and a run that reads
// the signal back through the module's loopback channel, in both output modes.
#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/channelinfo.h"
#include "acquisition/datablock.h"
#include "acquisition/inreceivelauncher.h"
#include "support/modaldialog.h"
#include "support/simworld.h"
#include "support/testsettings.h"
#include "core/log.h"
#include "output/dacsignalsin.h"
#include "device/device.h"
#include "devices/devicetree.h"
#include "kesto/kestoconfig.h"
#include "output/dacsignaldialog.h"
#include "output/kestoconfigdialog.h"
#include "output/outsiggenaration.h"
#include "processing/channelsignalparampanel.h"
#include "shell/environment.h"
#include "shell/framework/datablockprocessplugin.h"
#include "shell/framework/freqconfigwidget.h"
#include "shell/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace TavrixStudio;

namespace {

const char *const World = R"(
[world]
speed = 1

[module Nuvik]
serial = E1
location = usb-e1
announce = no
ch1 = sine amp=1 freq=1000 noise=30e-6
ch2 = sine amp=0.5 freq=250 noise=30e-6
ch31 = dac ch=1
ch32 = dac ch=2
)";

QDoubleSpinBox *field(QWidget *dialog, const QString &label)
{
    auto *form = dialog->findChild<QFormLayout *>("paramsLout");
    for (int row = 0; form && row < form->rowCount(); ++row) {
        QLayoutItem *l = form->itemAt(row, QFormLayout::LabelRole);
        auto *text = l ? qobject_cast<QLabel *>(l->widget()) : nullptr;
        if (text && text->text() == label)
            return qobject_cast<QDoubleSpinBox *>(form->itemAt(row, QFormLayout::FieldRole)->widget());
    }
    return nullptr;
}

void selectData(QComboBox *box, int data)
{
    box->setCurrentIndex(box->findData(data));
}

// Records the figures of every block of one run channel as they are shown.
class LoopbackProbe : public DataBlockProcessPlugin
{
public:
    explicit LoopbackProbe(int channel) : DataBlockProcessPlugin("LoopbackProbe", false), m_channel(channel) {}
    void blockProcess(QSharedPointer<DataBlock>) override {}
    void blockShowResult(QSharedPointer<DataBlock> block) override
    {
        if (block->channel->num() != m_channel || !block->results.contains("SFDR"))
            return;
        sfdr << block->results.value("SFDR").toDouble();
        ac << block->results.value("AC").toDouble();
    }

    QList<double> sfdr;
    QList<double> ac;

private:
    int m_channel;
};

} // namespace

class TestShellOutput : public QObject
{
    Q_OBJECT

    TavrixTest::SimWorld m_world;

    std::unique_ptr<MainWindow> m_window;

    QAction *action(const char *name) { return m_window->findChild<QAction *>(name); }

    QString cell(int row, const QString &title)
    {
        QTableWidget *t = Environment::instance()->paramPanel()->table();
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->horizontalHeaderItem(c)->text() == title && t->item(row, c))
                return t->item(row, c)->text();
        return {};
    }

    // What a user does in the two dialogs: channels 1-4 and 31, channel 2 at
    // ±1 V, a 1 kHz sine of 2 V on DAC channel 1, the given output mode, Ok.
    void configureThroughTheDialogs(int outMode, bool *signalDialogSeen)
    {
        auto *devTree = m_window->findChild<QTreeWidget *>("devicesTree");
        QTreeWidgetItem *item = devTree->topLevelItem(0);
        QVERIFY(item);
        devTree->setCurrentItem(item);
        QVERIFY(action("actionDevCfg")->isEnabled());

        // The signal dialog opens over the configuration dialog: the next step.
        TavrixTest::ModalWatcher dialogs(QStringLiteral("The configuration and signal dialogs"));
        dialogs.then([=](QWidget *w) {
            auto *dialog = qobject_cast<KestoConfigDialog *>(w);
            QVERIFY2(dialog, w->metaObject()->className());
            auto *table = dialog->findChild<QTableWidget *>("adcChannels");
            for (int i = 0; i < 32; ++i) {
                const bool on = i < 4 || i == 30;
                table->item(i, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
            selectData(qobject_cast<QComboBox *>(table->cellWidget(1, 2)), 3);
            selectData(dialog->findChild<QComboBox *>("outMode"), outMode);
            // 200 kHz in the unit shown: a slow (sanitizer) build keeps up with
            // the module, also with the output below.
            auto *adcFreq = dialog->findChild<FreqConfigWidget *>("adcFreq");
            adcFreq->findChild<QDoubleSpinBox *>()->setValue(200000.0 / adcFreq->unitMultCoef());
            QCOMPARE(adcFreq->value(), 200000.0);
            // Output at 100 kHz, a hundred points per period of the sine.
            auto *outFreq = dialog->findChild<FreqConfigWidget *>("outFreq");
            outFreq->findChild<QDoubleSpinBox *>()->setValue(100000.0 / outFreq->unitMultCoef());
            QCOMPARE(outFreq->value(), 100000.0);

            auto *dacEn = dialog->findChild<QCheckBox *>("dacCh1En");
            if (dacEn->isChecked()) {
                // A second pass: a click on the signal line edits the signal.
                QTest::mouseClick(dialog->findChild<QLineEdit *>("dacCh1SigEdit"), Qt::LeftButton);
            } else {
                dacEn->click();
            }
            QVERIFY(dacEn->isChecked());
            dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        dialogs.then([=](QWidget *s) {
            auto *sigDialog = qobject_cast<DacSignalDialog *>(s);
            QVERIFY2(sigDialog, s->metaObject()->className());
            *signalDialogSeen = true;
            auto *type = sigDialog->findChild<QComboBox *>("signalTypeBox");
            type->setCurrentIndex(type->findText("Sinus"));
            field(sigDialog, "Frequency")->setValue(1000.0);
            field(sigDialog, "Amplitude")->setValue(2.0);
            field(sigDialog, "Offset")->setValue(0.0);
            sigDialog->accept();
        });
        // The tree's own double-click signal: synthetic double clicks on a
        // freshly shown view are not reliably recognised offscreen.
        emit devTree->itemDoubleClicked(item, 0);
        QVERIFY2(dialogs.handled() > 0, "the configuration dialog did not appear");
        QVERIFY2(dialogs.unexpected().isEmpty(), qPrintable(dialogs.unexpected().join(";")));
    }

    QSharedPointer<Tavrix::Device> module()
    {
        return Environment::instance()->deviceTree()->selectedList().value(0);
    }

    // Channels 1 and 31 (none without acquisition), a 1 kHz sine on DAC
    // channel 1, streamed output.
    void configureStreamedSine(bool acquire = true)
    {
        QSharedPointer<Tavrix::Device> dev = module();
        std::unique_ptr<Tavrix::kestoConfig> cfg(static_cast<Tavrix::kestoConfig *>(dev->config()->clone()));
        for (int i = 0; i < 32; ++i)
            cfg->setAdcChEnabled(i, acquire && (i == 0 || i == 30));
        cfg->setFreqAdc(100000.0);
        cfg->outSyncSetRamMode(Tavrix::OutSyncRamModeStream);
        cfg->outSyncDacSetSignal(0, QSharedPointer<Tavrix::DacSignalSin>::create(2.0, 0.0, 1000.0, 0.0, false));
        cfg->outSyncDacChEnable(0, true);
        QVERIFY(dev->configure(cfg.get()).isSuccess());
    }

    // Starts a run; false (and the run stopped) when the module cannot
    // generate at all yet. Error boxes are closed and their texts collected.
    bool startRun(QStringList *boxes)
    {
        m_boxWatch = std::make_unique<TavrixTest::ModalWatcher>(QStringLiteral("The error box"), [boxes](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY2(box, w->metaObject()->className());
            boxes->append(box->windowTitle() + ": " + box->text());
            box->close();
        });
        action("actionStart")->trigger();
        QCoreApplication::processEvents();
        if (boxes->join(' ').contains("Unsupported synchronous output generation mode")) {
            stopRun();
            return false;
        }
        return true;
    }

    void stopRun()
    {
        action("actionStop")->trigger();
        m_boxWatch.reset();
    }

    std::unique_ptr<TavrixTest::ModalWatcher> m_boxWatch;

    // Over more than ten one-second output blocks every loopback block keeps
    // the sine's level, and no block's SFDR falls out of line: a jump at an
    // output block boundary would show as spurs in the block holding it.
    void streamedOutputIsSeamless()
    {
        auto *probe = new LoopbackProbe(4);
        probe->setParent(m_window.get());
        Environment::instance()->appendPlugin(probe);
        // Counted in blocks, not in wall-clock time: a slow (sanitizer) build
        // processes fewer blocks per second but must still see as many.
        QTRY_VERIFY_WITH_TIMEOUT(probe->sfdr.size() >= 80, 120000);
        const QList<double> sfdr = probe->sfdr;
        const QList<double> acs = probe->ac;
        delete probe;
        QVERIFY2(sfdr.size() >= 80, qPrintable(QString::number(sfdr.size())));
        QList<double> sorted = sfdr;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.at(sorted.size() / 2);
        QVERIFY2(sorted.first() > median - 10.0,
                 qPrintable(QString("SFDR min %1 median %2").arg(sorted.first()).arg(median)));
        for (double ac : acs)
            QVERIFY2(qAbs(ac - 2.0 * M_SQRT1_2) < 5e-3, qPrintable(QString::number(ac)));
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        Q_INIT_RESOURCE(icons);
        QVERIFY2(m_world.load(World), qPrintable(m_world.error()));
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_COMPARE(Environment::instance()->deviceTree()->selectedList().size(), 1);
        auto *blocks =
            qobject_cast<AdcBlockReceivePlugin *>(Environment::instance()->plugin("AdcBlockReceivePlugin"));
        QVERIFY(blocks);
        // Blocks back to back: every looped-back sample lands in a block.
        blocks->setBlockTime(100.0, 100.0);
    }

    void cleanup()
    {
        if (m_boxWatch)
            stopRun();
        // A case that failed in the middle of a run leaves no run to the next.
        if (action("actionStop")->isEnabled())
            action("actionStop")->trigger();
        m_world.clearFaults();
    }

    void cleanupTestCase()
    {
        m_window->close();
        m_window.reset();
        Environment::instance()->channelsConfig()->clear();
    }

    void outputGenerationIsSecondInThePluginList()
    {
        QCOMPARE(Environment::instance()->plugins().at(1), Environment::instance()->outGeneration());
        QCOMPARE(Environment::instance()->plugins().at(1)->objectName(), QString("OutSigGenaration"));
    }

    void dacSineComesBackOnTheLoopback_data()
    {
        QTest::addColumn<int>("outMode");
        QTest::newRow("cyclic") << int(Tavrix::OutSyncRamModeCycle);
        QTest::newRow("streamed") << int(Tavrix::OutSyncRamModeStream);
    }

    void dacSineComesBackOnTheLoopback()
    {
        QFETCH(int, outMode);
        bool signalDialogSeen = false;
        configureThroughTheDialogs(outMode, &signalDialogSeen);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(signalDialogSeen);

        QSharedPointer<Tavrix::Device> dev = Environment::instance()->deviceTree()->selectedList().first();
        const auto *cfg = static_cast<const Tavrix::kestoConfig *>(dev->config());
        QCOMPARE(cfg->adcEnabledChannels(), (QVector<int>{0, 1, 2, 3, 30}));
        QCOMPARE(cfg->adcChRangeNum(1), 3);
        QCOMPARE(int(cfg->outSyncRamMode()), outMode);
        QVERIFY(cfg->outSyncDacChParams(0).enabled);
        QVERIFY(cfg->outSyncDacChParams(0).signal);

        // A module without a registered output mode cannot generate yet.
        QString setupError;
        // Any error box is closed and its text kept.
        TavrixTest::ModalWatcher errorBox(QStringLiteral("The start error box"), [&setupError](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            setupError = box ? box->windowTitle() + ": " + box->text() : w->windowTitle();
            w->close();
        });
        action("actionStart")->trigger();
        if (!setupError.isEmpty() && setupError.contains("Unsupported synchronous output generation mode")) {
            action("actionStop")->trigger();
            QSKIP("the module registers no output mode yet");
        }
        QVERIFY2(setupError.isEmpty(), qPrintable(setupError));
        QCOMPARE(Environment::instance()->outGeneration()->runningDevs(), 1);

        QTableWidget *panel = Environment::instance()->paramPanel()->table();
        QCOMPARE(panel->rowCount(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(!cell(4, "Peak Freq").isEmpty(), 10000);
        // The first blocks may hold the preset level (longer on a slow
        // sanitizer build): wait for the signal's level, then check a block.
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(cell(4, "AC").toDouble() - 2.0 * M_SQRT1_2) < 5e-3,
                                  qPrintable(cell(4, "AC")), 20000);
        QVERIFY2(qAbs(cell(4, "Peak Freq").toDouble() - 1000.0) < 1.0, qPrintable(cell(4, "Peak Freq")));
        QVERIFY2(qAbs(cell(0, "Peak Freq").toDouble() - 1000.0) < 1.0, qPrintable(cell(0, "Peak Freq")));

        if (outMode == Tavrix::OutSyncRamModeStream)
            streamedOutputIsSeamless();

        action("actionStop")->trigger();
        QCOMPARE(Environment::instance()->outGeneration()->runningDevs(), 0);
        QVERIFY(action("actionStart")->isEnabled());
    }

    void sendErrorEndsGeneration_data()
    {
        QTest::addColumn<bool>("acquire");
        QTest::newRow("acquisition goes on") << true;
        QTest::newRow("generation only: the run ends") << false;
    }

    // One log entry and one box for the fault; the run ends only when no
    // device is left running; the next run generates again.
    void sendErrorEndsGeneration()
    {
        QFETCH(bool, acquire);
        configureStreamedSine(acquire);
        int sendErrors = 0;
        QObject scope; // ends the connection with the test function
        connect(Tavrix::Log::instance(), &Tavrix::Log::message, &scope,
                [&sendErrors](QSharedPointer<Tavrix::LogMessage> msg) {
                    if (msg->err().code() == -9)
                        ++sendErrors;
                });
        QVERIFY(m_world.addFault("Kesto_Send serial=E1 code=-9 after=3") >= 0);
        QStringList boxes;
        if (!startRun(&boxes))
            QSKIP("the module registers no output mode yet");
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.isEmpty(), 10000);
        QVERIFY2(boxes.first().startsWith("Data generation error: "), qPrintable(boxes.first()));
        QVERIFY(boxes.first().contains("Error occured during data generation"));
        QCOMPARE(Environment::instance()->outGeneration()->runningDevs(), 0);
        if (acquire) {
            QCOMPARE(Environment::instance()->receiveLauncher()->runningDevs(), 1);
            QVERIFY(action("actionStop")->isEnabled());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(action("actionStart")->isEnabled(), 5000);
            QVERIFY(!action("actionStop")->isEnabled());
        }
        QTest::qWait(300);
        QCOMPARE(sendErrors, 1);
        QCOMPARE(boxes.size(), 1);
        stopRun();

        // The next run generates again.
        boxes.clear();
        QVERIFY(startRun(&boxes));
        QCOMPARE(Environment::instance()->outGeneration()->runningDevs(), 1);
        QTest::qWait(500);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
        stopRun();
    }

    void underflowIsLogged()
    {
        configureStreamedSine();
        QStringList warnings;
        QObject scope;
        connect(Tavrix::Log::instance(), &Tavrix::Log::message, &scope,
                [&warnings](QSharedPointer<Tavrix::LogMessage> msg) { warnings << msg->msg(); });
        QVERIFY(m_world.addFault("underflow serial=E1 after=3") >= 0);
        QStringList boxes;
        if (!startRun(&boxes))
            QSKIP("the module registers no output mode yet");
        // The log names the device before the message.
        QTRY_VERIFY_WITH_TIMEOUT(warnings.join('\n').contains(": Output generation buffer underflow occured"), 15000);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
        stopRun();
    }

    void busySendDropsABlockWithoutError()
    {
        configureStreamedSine();
        QVERIFY(m_world.addFault("send_busy serial=E1 after=3 times=2") >= 0);
        QStringList boxes;
        if (!startRun(&boxes))
            QSKIP("the module registers no output mode yet");
        QTest::qWait(3000);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
        QCOMPARE(Environment::instance()->outGeneration()->runningDevs(), 1);
        stopRun();
    }

    void stopEndsStreamedOutputPromptly()
    {
        configureStreamedSine();
        QStringList boxes;
        if (!startRun(&boxes))
            QSKIP("the module registers no output mode yet");
        QTest::qWait(1500);
        QElapsedTimer stopping;
        stopping.start();
        stopRun();
        // Bounded by the send time-out, far below the 30 s stop request.
        QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
        QCOMPARE(Environment::instance()->outGeneration()->runningDevs(), 0);
        QVERIFY(boxes.isEmpty());
    }
};

QTEST_MAIN(TestShellOutput)
#include "tst_shell_output.moc"
