// A run through the main window over a simulated module: Start, the parameter
// panel's figures, Stop and "Save data block".
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <kestosim.h>

#include <cmath>
#include <memory>

#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/inreceivelauncher.h"
#include "device/device.h"
#include "devices/devicetree.h"
#include "kesto/kestoconfig.h"
#include "processing/blocktimegraphplugin.h"
#include "processing/channelsignalparampanel.h"
#include "processing/plot.h"
#include "shell/environment.h"
#include "shell/mainwindow.h"
#include "support/modaldialog.h"
#include "support/simworld.h"
#include "support/testsettings.h"

using namespace TavrixStudio;

namespace {

// Runs the simulated module through the main window and reads the results where a user would see
// them: in the parameter panel, the device tree and the time plot. The first test configures two
// channels, checks the figures of a known sine and saves a data block. The second unplugs the
// module during a run and follows the stale marks until a refresh brings it back. Both share one
// window and one world, and the second builds on the channels and block time set by the first.
const char *const World = R"(
[world]
speed = 1

[module Nuvik]
serial = W1
location = usb-w1
announce = no
ch1 = sine amp=1 freq=1000 noise=30e-6
ch2 = counter
)";

} // namespace

class TestMainWindowRun : public QObject
{
    Q_OBJECT

    TavrixTest::SimWorld m_world;

private:
    std::unique_ptr<MainWindow> m_window;

    // Finds the column by its heading, so the tests don't depend on column order. A missing column
    // or an unfilled cell gives an empty string, which lets callers poll until a value appears.
    // Row 0 is the sine, row 1 the counter.
    QString cell(int row, const QString &title)
    {
        QTableWidget *t = Environment::instance()->paramPanel()->table();
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->horizontalHeaderItem(c)->text() == title && t->item(row, c))
                return t->item(row, c)->text();
        return {};
    }
    QAction *action(const char *name) { return m_window->findChild<QAction *>(name); }
    // Returns null when the plugin is absent or has no curve of that number yet, so callers check
    // the result before using it.
    QCPGraph *timeCurve(int num)
    {
        auto *graphs = qobject_cast<BlockTimeGraphPlugin *>(
            Environment::instance()->plugin(QLatin1String(BlockTimeGraphPlugin::PluginName)));
        return graphs && num < graphs->plot()->graphCount() ? graphs->plot()->graph(num) : nullptr;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        Q_INIT_RESOURCE(icons);
        // Loaded before the window is built, so the module is there when the window looks for
        // devices.
        QVERIFY2(m_world.load(World), qPrintable(m_world.error()));
        m_window = std::make_unique<MainWindow>();
        m_window->show();
    }

    void cleanupTestCase()
    {
        // The window goes first; the environment outlives it, and its channel configuration is
        // emptied by hand.
        m_window->close();
        m_window.reset();
        Environment::instance()->channelsConfig()->clear();
    }

    void startShowsFiguresStopAndSave()
    {
        DeviceTree *tree = Environment::instance()->deviceTree();
        QTRY_COMPARE(tree->selectedList().size(), 1);
        QSharedPointer<Tavrix::Device> dev = tree->selectedList().first();
        // Changes are made on a clone owned by cfg and reach the device only through configure().
        std::unique_ptr<Tavrix::DeviceConfig> cfg(dev->config()->clone());
        auto *kc = static_cast<Tavrix::kestoConfig *>(cfg.get());
        for (int ch = 0; ch < 32; ++ch)
            kc->setAdcChEnabled(ch, ch < 2);
        kc->setFreqAdc(200000.0);
        kc->setUseMaxChFreq(true);
        QVERIFY(dev->configure(kc).isSuccess());
        auto *blocks =
            qobject_cast<AdcBlockReceivePlugin *>(Environment::instance()->plugin("AdcBlockReceivePlugin"));
        QVERIFY(blocks);
        // Blocks of 25 ms, one every 100 ms. Two channels share 200000 samples per second, so each
        // block has 100000 * 0.025 = 2500 samples per channel, as checked at the end.
        blocks->setBlockTime(25.0, 100.0);

        action("actionStart")->trigger();
        QVERIFY(action("actionStop")->isEnabled());
        QCOMPARE(Environment::instance()->receiveLauncher()->runningDevs(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!cell(0, "Peak Freq").isEmpty() && !cell(1, "DC").isEmpty(), 10000);
        // Leaves time for about three more blocks, so the figures are read from a settled run and
        // not from its very first block.
        QTest::qWait(300);
        QVERIFY2(qAbs(cell(0, "Peak Freq").toDouble() - 1000.0) < 0.01, qPrintable(cell(0, "Peak Freq")));
        QVERIFY(qAbs(cell(0, "DC").toDouble()) < 1e-3);
        // The AC figure is an RMS value: for an amplitude of 1 that is 1 / sqrt(2), about 0.7071.
        QVERIFY(qAbs(cell(0, "AC").toDouble() - M_SQRT1_2) < 1e-3);
        QVERIFY(cell(0, "SNR").toDouble() > 70.0);

        action("actionStop")->trigger();
        QVERIFY(action("actionStart")->isEnabled());
        QCOMPARE(Environment::instance()->receiveLauncher()->runningDevs(), 0);

        // No documents folder in the test home: the dialog starts at home,
        // where the program's own folder would be no place to write.
        const QString path = TavrixTest::homeDir() + "/block.bin";
        QString info;
        QString startDir;
        TavrixTest::whenModal("The save dialog", [&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            // Read before the path is typed, because it is the dialog's own choice of folder that
            // is tested.
            startDir = dialog->directory().absolutePath();
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
            // Return has closed the save dialog, but the message can't open until this handler
            // returns, so it is armed in time.
            TavrixTest::whenModal(
                "The saved message",
                [&](QWidget *box) {
                    info = qobject_cast<QMessageBox *>(box) ? qobject_cast<QMessageBox *>(box)->text()
                                                            : QString();
                    qobject_cast<QDialog *>(box)->accept();
                },
                dialog);
        });
        action("actionSaveDataBlock")->trigger();
        QTRY_COMPARE(info, QStringLiteral("Data block was saved successfully"));
        QCOMPARE(startDir, QDir::homePath());
        QCOMPARE(QSettings().value("MainWindow/dataBlockDir").toString(), QFileInfo(path).absolutePath());
        // The blocks remain available after Stop, and saving works from a stopped run.
        const auto last = blocks->lastDataBlocks();
        QCOMPARE(last.size(), 2);
        // The file is bare doubles without a header: 2500 values * 2 channels * 8 bytes = 40000
        // bytes.
        QCOMPARE(QFileInfo(path).size(), qint64(last[0]->values.size()) * 2 * 8);
        QCOMPARE(last[0]->values.size(), 2500);
    }

    // A module unplugged mid-run: the error is shown, its tree entry is greyed
    // and its rows in the parameter panel keep their last values marked stale;
    // once a refresh finds it back, both look normal again.
    void unpluggedModuleMarkedStaleUntilBack()
    {
        DeviceTree *tree = Environment::instance()->deviceTree();
        QTRY_COMPARE(tree->selectedList().size(), 1);
        auto *treeWidget = m_window->findChild<QTreeWidget *>("devicesTree");
        QTableWidget *table = Environment::instance()->paramPanel()->table();
        // Counts the rows whose first column ends in the mark; with two channels enabled, a lost
        // module gives 2.
        auto staleRows = [table] {
            int n = 0;
            for (int r = 0; r < table->rowCount(); ++r)
                n += table->item(r, 0)->text().endsWith(QLatin1String("(stale)")) ? 1 : 0;
            return n;
        };
        {
            // The inner scope ends the watcher before the module returns, so it answers only boxes
            // that come up during the failed run.
            QStringList boxes;
            TavrixTest::ModalWatcher watcher("The device error box", [&boxes](QWidget *w) {
                if (auto *box = qobject_cast<QMessageBox *>(w))
                    boxes << box->text();
                qobject_cast<QDialog *>(w)->done(0);
            });
            action("actionStart")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!cell(0, "DC").isEmpty() && !cell(1, "DC").isEmpty(), 10000);
            QCOMPARE(staleRows(), 0);
            QCOMPARE(treeWidget->topLevelItem(0)->foreground(0).color(), QColor(Qt::darkGreen));

            QCOMPARE(KestoSim_DetachModule("W1"), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!boxes.isEmpty(), 10000);
            // The marks may follow the error box with some delay, so this waits for them.
            QTRY_COMPARE(staleRows(), 2);
            QCOMPARE(treeWidget->topLevelItem(0)->foreground(0).color(), QColor(Qt::gray));
            QVERIFY(treeWidget->topLevelItem(0)->toolTip(0).contains("Connection lost"));
            QVERIFY(timeCurve(0) && timeCurve(1));
            QVERIFY2(timeCurve(0)->name().endsWith("(stale)"), qPrintable(timeCurve(0)->name()));
            QCOMPARE(timeCurve(1)->pen().style(), Qt::DashLine);
            // Losing the only running module may already have ended the run, so Stop is pressed
            // only if it is still offered.
            if (action("actionStop")->isEnabled())
                action("actionStop")->trigger();
            QVERIFY(!cell(0, "DC").isEmpty()); // the last values stay, marked
        }

        // The module has to be back before the refresh looks for it. The checks that follow don't
        // wait, so the refresh must finish within trigger().
        QCOMPARE(KestoSim_AttachModule("W1"), 0);
        action("actionRefreshDevList")->trigger();
        // The returning module takes over its old entry, still checked, and doesn't get a second
        // one.
        QCOMPARE(treeWidget->topLevelItemCount(), 1);
        QCOMPARE(treeWidget->topLevelItem(0)->foreground(0).color(), QColor(Qt::darkGreen));
        QCOMPARE(treeWidget->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(staleRows(), 0);
        QCOMPARE(timeCurve(0)->name(), QStringLiteral("Nuvik-P-EU-D, W1 - Channel 1"));
        QCOMPARE(timeCurve(1)->pen().style(), Qt::SolidLine);
    }
};

QTEST_MAIN(TestMainWindowRun)
#include "tst_mainwindow_run.moc"
