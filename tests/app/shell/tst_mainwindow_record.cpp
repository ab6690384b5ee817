// Recording and replay through the main window over a simulated module: the
// record toggle with its file chooser, the figures log and its CSV export, a
// failing disk, and replaying a recording through the same pipeline.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <kestosim.h>

#include <cerrno>
#include <cmath>
#include <memory>

#include "acquisition/adcblockreceiveplugin.h"
#include "acquisition/inreceivelauncher.h"
#include "acquisition/recordcontroller.h"
#include "device/device.h"
#include "devices/devicetree.h"
#include "kesto/kestoconfig.h"
#include "record/recordreader.h"
#include "record/replaydevice.h"
#include "shell/environment.h"
#include "shell/mainwindow.h"
#include "support/modaldialog.h"
#include "support/h5python.h"
#include "support/testsettings.h"

using namespace TavrixStudio;

namespace {

// Drives the main window as a user would, through clicks, triggered actions and dialogs answered
// by handlers, while a simulated module with a sine and a counter supplies the samples. One
// window, one module and one recordings folder are set up once and shared by the tests. Received
// blocks are reduced to Figures and collected in m_shown, which is then held against the figures
// log or a replay of the same file. Recordings are read back from disk with RecordReader. Options
// and device selection outlast a test, so each recording test sets its options before it arms the
// toggle.
const char *const World = R"(
[world]
speed = 1

[module Nuvik]
serial = W7
location = usb-w7
announce = no
ch1 = sine amp=1 freq=1000 noise=30e-6
ch2 = counter
)";

// One shown block as the figures log keeps it.
struct Figures
{
    int channel = 0;
    // Counted per channel from the start of the run: at 100000 samples per second, 25 ms blocks
    // begin at 0, 2500, 5000 and so on.
    quint64 firstSample = 0;
    // One entry per name in FigureNames, in the same order.
    QVector<double> values;
};

// The order matters: the log check takes PeakFreq as values[2] and ENOB as values[8], and the
// replay check prints FigureNames[k] for values[k]. A name inserted before ENOB shifts those
// indexes.
const char *const FigureNames[] = {"DC", "AC", "PeakFreq", "PeakAmp", "SNR", "THD", "SINAD", "SFDR", "ENOB"};

// Copies the plain numbers out, so a long run can be kept for comparison without holding on to the
// blocks and their samples.
Figures figuresOf(const DataBlock &block)
{
    Figures f;
    f.channel = block.channel->num();
    f.firstSample = block.firstSample;
    for (const char *name : FigureNames)
        f.values.append(block.results.value(QLatin1String(name)).toDouble());
    return f;
}

// Types the name into the file dialog that comes next and confirms it.
void answerFileDialog(const QString &what, const QString &path)
{
    // Has to be armed before the click or trigger that opens the dialog, because that call comes
    // back only after the dialog is closed. The path is captured by value since the handler runs
    // after this function has returned.
    TavrixTest::whenModal(what, [path](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY2(dialog, "not a file dialog");
        // This is the object name of the line edit inside Qt's own file dialog; a native system
        // dialog has no such child.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
}

} // namespace

// QtTest runs the private slots in the order of their declaration, and state passes from one to
// the next: the settings, the selected device, the files in m_dir and a replay device that stays
// in the tree.
class TestMainWindowRecord : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<MainWindow> m_window;
    // The live module, kept so that selectOnly can return to it once the replay device has been
    // selected.
    QSharedPointer<Tavrix::Device> m_module;
    // Blocks of both channels in the order they arrived, so 80 entries are 40 blocks per channel.
    // It grows during any run and has to be cleared before a new one is counted;
    // recordRunWithFiguresLog relies on being the first run and finding it empty.
    QList<Figures> m_shown;
    QString m_dir;

    QAction *action(const char *name) { return m_window->findChild<QAction *>(name); }
    RecordController *recorder() { return m_window->findChild<RecordController *>("recordController"); }
    AdcBlockReceivePlugin *blocks()
    {
        return qobject_cast<AdcBlockReceivePlugin *>(Environment::instance()->plugin("AdcBlockReceivePlugin"));
    }
    QTreeWidget *tree() { return m_window->findChild<QTreeWidget *>("devicesTree"); }

    // Clicks the record button of the tool bar and names the file.
    void clickRecord(const QString &path)
    {
        auto *bar = m_window->findChild<QToolBar *>("toolBar");
        // Goes through the button on the tool bar rather than the action, so an action that was
        // left off the bar is noticed: widgetForAction then returns null.
        QWidget *button = bar->widgetForAction(action("actionRecord"));
        QVERIFY(button);
        answerFileDialog("The recording file dialog", path);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(action("actionRecord")->isChecked());
    }

    // Sets the recording options in the application settings dialog.
    void setRecordingOptions(bool figuresLog, bool doublePrecision)
    {
        // Capturing by reference is fine here because the handler runs while trigger() below is
        // still waiting for the dialog.
        TavrixTest::whenModal("The settings dialog", [&](QWidget *w) {
            auto *log = w->findChild<QCheckBox *>("recordFiguresLog");
            auto *dbl = w->findChild<QCheckBox *>("recordDoublePrecision");
            QVERIFY(log && dbl);
            // A click toggles the box, so it is sent only when the state differs. It aims 5 pixels
            // from the left at half height, on the check mark itself, because the middle of a
            // stretched check box can lie outside the area that reacts.
            if (log->isChecked() != figuresLog)
                QTest::mouseClick(log, Qt::LeftButton, {}, QPoint(5, log->height() / 2));
            if (dbl->isChecked() != doublePrecision)
                QTest::mouseClick(dbl, Qt::LeftButton, {}, QPoint(5, dbl->height() / 2));
            QTest::mouseClick(w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        action("actionSettingsDialog")->trigger();
        // Read back through a fresh QSettings, which shows that OK has stored the choice and not
        // just closed the dialog.
        QCOMPARE(QSettings().value("Recording/figuresLog").toBool(), figuresLog);
        QCOMPARE(QSettings().value("Recording/doublePrecision").toBool(), doublePrecision);
    }

    // Runs until `blocks` blocks have been shown, then stops.
    void runFor(int blocks)
    {
        m_shown.clear();
        action("actionStart")->trigger();
        QVERIFY(action("actionStop")->isEnabled());
        // The count is a minimum over both channels: 60 means about 30 blocks each, or 0.75 s of
        // signal. More blocks may arrive before Stop takes effect.
        QTRY_VERIFY_WITH_TIMEOUT(m_shown.size() >= blocks, 30000);
        action("actionStop")->trigger();
        QVERIFY(action("actionStart")->isEnabled());
    }

    void selectOnly(const QSharedPointer<Tavrix::Device> &dev)
    {
        DeviceTree *devTree = Environment::instance()->deviceTree();
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = tree()->topLevelItem(i);
            // Items are matched to the device by their text. Each other item is unchecked in the
            // same pass, and the checks below confirm that the tree's selection followed at once.
            const bool wanted = item->text(0) == dev->devStrFull();
            item->setCheckState(0, wanted ? Qt::Checked : Qt::Unchecked);
        }
        QCOMPARE(devTree->selectedList().size(), 1);
        QCOMPARE(devTree->selectedList().first(), dev);
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        Q_INIT_RESOURCE(icons);
        // Settings are cleared and the world is loaded before the window is built, so it starts
        // from defaults and can find the module by itself.
        TavrixTest::clearSettings();
        QCOMPARE(KestoSim_LoadWorld(World), 0);
        m_dir = TavrixTest::homeDir() + "/recordings";
        QVERIFY(QDir().mkpath(m_dir));
        m_window = std::make_unique<MainWindow>();
        m_window->show();

        DeviceTree *devTree = Environment::instance()->deviceTree();
        // The module becomes selected without any action of the test, but not necessarily by the
        // time the constructor returns, hence the wait.
        QTRY_COMPARE(devTree->selectedList().size(), 1);
        m_module = devTree->selectedList().first();
        // The settings are edited on a clone and take effect only through configure(). The clone
        // belongs to cfg; kc is just a typed view of it and must not be deleted.
        std::unique_ptr<Tavrix::DeviceConfig> cfg(m_module->config()->clone());
        auto *kc = static_cast<Tavrix::kestoConfig *>(cfg.get());
        for (int ch = 0; ch < 32; ++ch)
            kc->setAdcChEnabled(ch, ch < 2);
        kc->setAdcChRangeNum(0, 1); // ±5 V for the 1 V sine
        // The rate is shared by the two enabled channels, which gives 200000 / 2 = 100000 samples
        // per second each. A 25 ms block therefore has 2500 samples, and the tests below count on
        // both numbers.
        kc->setFreqAdc(200000.0);
        kc->setUseMaxChFreq(true);
        QVERIFY(m_module->configure(kc).isSuccess());
        // Back-to-back blocks: the figures log then covers every sample.
        blocks()->setBlockTime(25.0, 25.0);
        // Connected once for the whole test case; a list can carry blocks of several channels, and
        // each becomes an entry of its own.
        connect(blocks(), &AdcBlockReceivePlugin::receiveBlock, this, [this](const DataBlockList &list) {
            for (const QSharedPointer<DataBlock> &b : list)
                m_shown.append(figuresOf(*b));
        });
    }

    void cleanupTestCase()
    {
        // The environment outlives the window, so its channel configuration is emptied separately,
        // after the window is gone.
        m_window->close();
        m_window.reset();
        Environment::instance()->channelsConfig()->clear();
    }

    // The toggle records the whole run into the chosen file; the file opens in
    // Python, the figures log holds every shown block and exports as CSV.
    void recordRunWithFiguresLog()
    {
        // Checked before anything is changed, so a skip leaves no armed recording behind for the
        // next test.
        const QString python = TavrixTest::pythonWithH5py();
        if (python.isEmpty())
            QSKIP("no python3 with h5py and numpy (Debian: python3-h5py)");
        setRecordingOptions(true, false);
        const QString path = m_dir + "/run1"; // the suffix is added
        clickRecord(path);
        QCOMPARE(recorder()->path(), path + ".h5");
        QCOMPARE(QSettings().value("Recording/folder").toString(), m_dir);

        auto *indicator = m_window->findChild<QLabel *>("recordIndicator");
        QVERIFY(indicator);
        // Choosing a file only arms the recording. The indicator stays hidden until Start and
        // disappears again with Stop.
        QVERIFY(!indicator->isVisible());
        action("actionStart")->trigger();
        QVERIFY(indicator->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(indicator->text().contains(" MS"), 30000);
        QVERIFY2(indicator->text().contains("free"), qPrintable(indicator->text()));
        // 40 blocks of 25 ms on each of the two channels, so at least one second of signal.
        QTRY_VERIFY_WITH_TIMEOUT(m_shown.size() >= 2 * 40, 30000);
        action("actionStop")->trigger();
        QVERIFY(!action("actionRecord")->isChecked());
        QVERIFY(!indicator->isVisible());
        // Taken after Stop, when the list has to match the log row for row.
        const QList<Figures> live = m_shown;

        QProcess check;
        // Merges the error output into the normal one, so that a Python traceback shows up in the
        // failure message.
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(python, {QStringLiteral(TAVRIX_RECORD_CHECK_SCRIPT), path + ".h5", "1", "0", "100000",
                             "1000", "1"});
        QVERIFY(check.waitForFinished(120000));
        const QString out = QString::fromUtf8(check.readAll()).trimmed();
        // The exit code means something only after a normal exit, so the status is tested first.
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0, qPrintable(out));

        Tavrix::RecordReader reader;
        QVERIFY(reader.open(path + ".h5").isSuccess());
        QVERIFY(!reader.wasCutOff());
        QVector<Tavrix::RecordFiguresRow> rows;
        QVERIFY(reader.readFigures(&rows).isSuccess());
        // Every block cut before Stop was shown: one row each, in order.
        QCOMPARE(rows.size(), live.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].channel, live[i].channel);
            QCOMPARE(rows[i].firstSample, live[i].firstSample);
            // The recording was armed before Start, so file and run share sample 0 and no offset
            // is needed: the block at sample 2500 is logged at 2500 / 100000 = 0.025 s.
            QCOMPARE(rows[i].time, double(live[i].firstSample) / 100000.0);
            QCOMPARE(rows[i].peakFreq, live[i].values[2]);
            QCOMPARE(rows[i].enob, live[i].values[8]);
        }
        // The stored samples must reach at least to the end of the last shown block, 2500 samples
        // after its first.
        QVERIFY(reader.sampleCount(0) >= live.last().firstSample + 2500);

        // File, "Export figures log as CSV...": the recording, then the CSV.
        const QString csv = m_dir + "/run1-figures.csv";
        // Three dialogs follow one another, each handler arming the next. Return closes a dialog,
        // but the code that opened it goes on only when the handler has returned, so arming the
        // next one after the key press is early enough.
        TavrixTest::whenModal("The recording chooser", [&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->directory().absolutePath(), m_dir);
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(path + ".h5");
            QTest::keyClick(dialog->findChild<QLineEdit *>("fileNameEdit"), Qt::Key_Return);
            TavrixTest::whenModal("The CSV file dialog", [&](QWidget *save) {
                auto *saveDialog = qobject_cast<QFileDialog *>(save);
                QVERIFY(saveDialog);
                QVERIFY(!saveDialog->selectedFiles().isEmpty());
                QCOMPARE(saveDialog->selectedFiles().first(), csv);
                QTest::keyClick(saveDialog->findChild<QLineEdit *>("fileNameEdit"), Qt::Key_Return);
                TavrixTest::whenModal("The exported message", [](QWidget *box) {
                    QCOMPARE(qobject_cast<QMessageBox *>(box)->text(), QStringLiteral("Figures log exported"));
                    qobject_cast<QDialog *>(box)->accept();
                }, save);
            }, w);
        });
        action("actionExportFigures")->trigger();
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        // One heading line and then one line per logged row.
        QCOMPARE(lines.size(), rows.size() + 1);
        QVERIFY2(lines[0].contains("SINAD") && lines[0].contains("ENOB"), qPrintable(lines[0]));
    }

    // Switched on and off during a run: the file holds the samples in between,
    // without a gap, and the figures log is timed from its first sample.
    void recordPartOfRun()
    {
        setRecordingOptions(true, false);
        const QString path = m_dir + "/part.h5";
        m_shown.clear();
        action("actionStart")->trigger();
        // Lets the run get ahead of the recording by about four blocks per channel, so that the
        // file's first sample is clearly not the run's first.
        QTRY_VERIFY_WITH_TIMEOUT(m_shown.size() >= 8, 30000);
        clickRecord(path);
        QVERIFY(recorder()->isRecording());
        // The sample count covers both channels, so 200000 is one second and leaves at least
        // 100000 samples in each, as checked below.
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->stats().samples >= 200000, 30000);
        action("actionRecord")->trigger(); // off, the run goes on
        QVERIFY(!recorder()->isArmed());
        QCOMPARE(Environment::instance()->receiveLauncher()->runningDevs(), 1);
        action("actionStop")->trigger();

        Tavrix::RecordReader reader;
        QVERIFY(reader.open(path).isSuccess());
        const quint64 n = reader.sampleCount(1);
        QVERIFY(n >= 100000);
        QVector<double> counter(static_cast<int>(n));
        QVERIFY(reader.read(1, 0, size_t(n), counter.data()).isSuccess());
        // The size of one count in volts; dividing by it and rounding recovers the integer the
        // counter had.
        const double lsb = reader.run().channels[1].rangeMax / 32767.0;
        for (int i = 1; i < counter.size(); ++i) {
            // The counter has 16 bits and wraps, so the step is taken modulo 65536: from 32767 to
            // -32768 the difference is -65535, and adding 65536 gives 1. The addition also keeps
            // the left side of % from going negative. A repeated sample gives 0, a single lost one
            // gives 2.
            const qint64 step = (qRound64(counter[i] / lsb) - qRound64(counter[i - 1] / lsb) + 65536) % 65536;
            if (step != 1)
                QFAIL(qPrintable(QString("counter breaks after sample %1").arg(i - 1)));
        }
        QVector<Tavrix::RecordFiguresRow> rows;
        QVERIFY(reader.readFigures(&rows).isSuccess());
        QVERIFY(!rows.isEmpty());
        for (const Tavrix::RecordFiguresRow &row : qAsConst(rows)) {
            // A logged block may end past the last stored sample, but by no more than 10000
            // samples, which is 100 ms or four blocks.
            QVERIFY(row.firstSample + 2500 <= n + 10000);
            QCOMPARE(row.time, double(row.firstSample) / 100000.0);
        }
        // Shows that rows are counted from the file's first sample: counted from the start of the
        // run, the first row would lie several blocks later.
        QVERIFY(rows.first().firstSample < 2500);
    }

    // A disk that fails under the recording: one message, the toggle goes
    // off, the run goes on, the file opens with what was written.
    void diskFailureStopsRecordingOnly()
    {
        setRecordingOptions(false, false);
        // Space is claimed 1 MiB ahead; the disk is full at 4 MiB (a few seconds).
        recorder()->setOptionsHook([](Tavrix::RecordWriter::Options &options) {
            // With claims of 1 MiB, one from 3 to 4 MiB still succeeds, while the next would end
            // at 5 MiB and gets ENOSPC. The hook has to be in place before the recording is armed.
            options.reserveBytes = 1 << 20;
            options.allocate = [](qint64 offset, qint64 length) {
                return offset + length > (qint64(4) << 20) ? ENOSPC : 0;
            };
        });
        const QString path = m_dir + "/full.h5";
        clickRecord(path);

        QStringList messages;
        // Created after clickRecord, so the file dialog is already gone, and kept to the end of
        // the test, so a second message would be collected too. A box of another kind adds an
        // empty string and fails the text check.
        TavrixTest::ModalWatcher watcher("The recording error", [&](QWidget *box) {
            auto *mb = qobject_cast<QMessageBox *>(box);
            messages.append(mb ? mb->windowTitle() + ": " + mb->text() : QString());
            qobject_cast<QDialog *>(box)->accept();
        });
        m_shown.clear();
        action("actionStart")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 60000);
        QVERIFY2(messages[0].startsWith("Recording error: Recording stopped: no space left"), qPrintable(messages[0]));
        QVERIFY(!action("actionRecord")->isChecked());
        QVERIFY(!recorder()->isArmed());
        // The run goes on and shows blocks; no second message comes.
        QCOMPARE(Environment::instance()->receiveLauncher()->runningDevs(), 1);
        // Counting from here proves that blocks still arrive after the failure, not just that some
        // came before it.
        const int shown = m_shown.size();
        QTRY_VERIFY_WITH_TIMEOUT(m_shown.size() >= shown + 8, 10000);
        action("actionStop")->trigger();
        // Keeps the event loop going for a moment, so that a late second message could still
        // appear before the count is checked.
        QTest::qWait(200);
        QCOMPARE(messages.size(), 1);
        // The controller is shared by the tests; with the hook left in, the next recording would
        // hit the same 4 MiB limit.
        recorder()->setOptionsHook({});

        Tavrix::RecordReader reader;
        const Tavrix::Error err = reader.open(path);
        QVERIFY2(err.isSuccess(), qPrintable(err.msg()));
        QVERIFY(reader.sampleCount(0) > 0);
    }

    // A recording replayed through the same pipeline gives the live run's
    // figures, block for block.
    void replayGivesTheLiveFigures()
    {
        setRecordingOptions(false, true); // 64-bit: the replay sees the very samples
        const QString path = m_dir + "/replay.h5";
        clickRecord(path);
        runFor(60);
        const QList<Figures> live = m_shown;
        QVERIFY(!action("actionRecord")->isChecked());

        answerFileDialog("The replay file dialog", path);
        action("actionOpenRecording")->trigger();
        DeviceTree *devTree = Environment::instance()->deviceTree();
        // Opening a recording adds a device to the tree. It is recognised by its class, and has to
        // be selected in place of the module before Start.
        QSharedPointer<Tavrix::Device> replay;
        for (const QSharedPointer<Tavrix::Device> &d : devTree->deviceList())
            if (qobject_cast<Tavrix::ReplayDevice *>(d.data()))
                replay = d;
        QVERIFY2(replay, "no replay device in the tree");
        QVERIFY(replay->isOpened());
        selectOnly(replay);

        // The replay delivers whole 100 ms chunks (4 blocks per channel); the
        // last, shorter chunk of the live run comes only when the replay stops.
        runFor(live.size() - 8);
        // Either run may have shown more blocks, so only the common part is compared. With 60 live
        // blocks that is at least 52, the 8 being four blocks on each of two channels.
        const int n = std::min(live.size(), m_shown.size());
        QVERIFY(n >= live.size() - 8);
        for (int i = 0; i < n; ++i) {
            QCOMPARE(m_shown[i].channel, live[i].channel);
            QCOMPARE(m_shown[i].firstSample, live[i].firstSample);
            for (int k = 0; k < live[i].values.size(); ++k) {
                // The tolerance is relative above 1 and absolute below: a peak at 1000 Hz may
                // differ by 0.001, a DC near zero by 0.000001. A NaN on either side fails the
                // comparison.
                const double a = live[i].values[k], b = m_shown[i].values[k];
                // Equal samples; only the FFT's rounding may differ (its plan
                // can change between runs), which matters for figures near
                // the numerical floor such as an SFDR of 190 dB.
                QVERIFY2(std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(a)),
                         qPrintable(QString("block %1, %2: live %3, replay %4").arg(i).arg(FigureNames[k]).arg(a, 0, 'g', 17).arg(b, 0, 'g', 17)));
            }
        }
        // Only the selection changes; the replay device keeps its file open, and the refusal below
        // depends on that.
        selectOnly(m_module);

        // The file being replayed is not recorded over (named without its
        // suffix, which the toggle adds).
        QString refusal;
        TavrixTest::whenModal("The recording file dialog", [&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            // Armed before Return is pressed, so the refusal is answered however soon it appears.
            TavrixTest::whenModal("The refusal", [&](QWidget *box) {
                auto *mb = qobject_cast<QMessageBox *>(box);
                refusal = mb ? mb->text() : QString();
                qobject_cast<QDialog *>(box)->accept();
            }, w);
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(m_dir + "/replay");
            QTest::keyClick(dialog->findChild<QLineEdit *>("fileNameEdit"), Qt::Key_Return);
        });
        action("actionRecord")->trigger();
        // The message has the full name although none was typed with a suffix, so the comparison
        // is made after the suffix was added.
        QCOMPARE(refusal, path + " is open for replay and cannot be recorded over");
        QVERIFY(!action("actionRecord")->isChecked());
        QVERIFY(!recorder()->isArmed());
        // The refused attempt must not have truncated or damaged the recording.
        Tavrix::RecordReader reader;
        QVERIFY(reader.open(path).isSuccess());
    }

    // A file that is not one of our recordings is refused with a message.
    void foreignFileRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("text") << QByteArray("not a recording\n") << QString("is not a recording of this workbench");
        // The length is given because the literal contains zero bytes, at which the constructor
        // would otherwise stop: eight bytes of HDF5 signature and four zeros make 12.
        QTest::newRow("cut HDF5 header") << QByteArray("\x89HDF\r\n\x1a\n\0\0\0\0", 12)
                                         << QString("is damaged");
    }
    void foreignFileRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = m_dir + "/foreign.h5";
        QFile file(path);
        // Both data rows write to the same name, so the content of the previous one is truncated.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // Compared as a difference, since an earlier test may have left a replay device in the
        // tree.
        const int devices = Environment::instance()->deviceTree()->deviceList().size();

        QString shown;
        TavrixTest::whenModal("The replay file dialog", [&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(path);
            QTest::keyClick(dialog->findChild<QLineEdit *>("fileNameEdit"), Qt::Key_Return);
            TavrixTest::whenModal("The refusal", [&](QWidget *box) {
                auto *mb = qobject_cast<QMessageBox *>(box);
                shown = mb ? mb->windowTitle() + ": " + mb->text() : QString();
                qobject_cast<QDialog *>(box)->accept();
            }, w);
        });
        action("actionOpenRecording")->trigger();
        QVERIFY2(shown.startsWith("Cannot open recording: ") && shown.contains(message), qPrintable(shown));
        QCOMPARE(Environment::instance()->deviceTree()->deviceList().size(), devices);
    }
};

// Provides main() with a QApplication. The moc file is included after it because a Q_OBJECT class
// defined in a source file needs its generated code in the same unit.
QTEST_MAIN(TestMainWindowRecord)
#include "tst_mainwindow_record.moc"
