// The module configuration dialog over simulated modules: what it shows per
// model, the channel table's rules, the rate limits, applying and failing.
#include "support/simworld.h"
#include "support/testsettings.h"
#include "device/devadc.h"
#include "kesto/kesto.h"
#include "kesto/kestoconfig.h"
#include "kesto/kestoinfo.h"
#include "device/devicetypeinfo.h"
#include "kesto/kestodevplugin.h"
#include "kesto/kestoresolver.h"
#include "output/dacsignaldialog.h"
#include "output/kestoconfigdialog.h"
#include "output/outsiggenaration.h"
#include "shell/framework/freqconfigwidget.h"
#include "shell/framework/qledindicator.h"

#include "support/modaldialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Drives the configuration dialog against two simulated modules, N1 and P1, described by the text
// below. The world is loaded and the modules opened once; before each test their configuration is
// put back to a known state, because all tests share them. A test builds a dialog on one module,
// finds its widgets by object name or table cell, edits them, and then reads back either the
// widgets or the configuration the module holds. Modal boxes are answered by a watcher that must
// exist before the action that opens them. Persistent settings, translations and the plugin's
// configuration action are checked as well.
const char *const World = R"(
[world]
speed = unpaced

[module Nuvik]
serial = N1
location = usb-1
announce = no
arm = 0x02010500
ch1 = sine amp=1 freq=1000

[module Pevor]
serial = P1
location = pcie-1
)";

// The editors of one table line as borrowed pointers. The dialog owns them, so a Row must not be
// used after its dialog is gone.
struct Row
{
    QTableWidgetItem *item;
    QComboBox *mode;
    QComboBox *range;
    QSpinBox *avg;
};

// Reads columns 0 to 3 of a line: check item, mode, range and averaging. The dialog must contain a
// table of that name. A cell that holds a widget of another type, or none, comes back as a null
// pointer.
Row row(QDialog *d, const char *table, int i)
{
    auto *t = d->findChild<QTableWidget *>(table);
    return {t->item(i, 0), qobject_cast<QComboBox *>(t->cellWidget(i, 1)),
            qobject_cast<QComboBox *>(t->cellWidget(i, 2)), qobject_cast<QSpinBox *>(t->cellWidget(i, 3))};
}

// Indexes count from zero, so index 2 is the channel the tests call ch3 and index 18 is ch19.
Row ch(QDialog *d, int i)
{
    return row(d, "adcChannels", i);
}

// The summary table has a single line with the same four columns as the channel table, so the same
// reader serves both.
Row all(QDialog *d)
{
    return row(d, "adcAllChannels", 0);
}

// Selects by the value stored with the entry and not by its text, which keeps the tests
// independent of translation. A value that is not in the box gives index -1 and so clears the
// selection.
void selectData(QComboBox *box, int data)
{
    box->setCurrentIndex(box->findData(data));
}

// Looks through the whole widget tree below the dialog. A missing name aborts the test program
// through qFatal, which is why callers can use the result without a null check.
template<typename T> T *w(QDialog *d, const char *name)
{
    T *found = d->findChild<T *>(name);
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

} // namespace

// Qt Test calls initTestCase once, init before each test and each data row, and cleanupTestCase at
// the end. Tests may therefore leave a changed configuration behind, but not a running ADC.
class TestKestoConfigDialog : public QObject
{
    Q_OBJECT

    TavrixTest::SimWorld m_world;

    // Both handles are found by serial number in initTestCase and stay null if the module does not
    // turn up.
    QSharedPointer<Tavrix::kesto> m_nuvik;
    QSharedPointer<Tavrix::kesto> m_pevor;

    // Any name other than "Nuvik" gives the Pevor module, so data rows must use one of these two
    // names.
    QSharedPointer<Tavrix::kesto> module(const QString &model)
    {
        return model == "Nuvik" ? m_nuvik : m_pevor;
    }

    // Channel 1 only, range and averaging at their defaults, internal clock.
    void resetConfig(const QSharedPointer<Tavrix::kesto> &dev)
    {
        // The edits go into a clone, so the module sees the new settings in one step through
        // configure() and not one by one. The clone belongs to this function and is freed on
        // return.
        std::unique_ptr<Tavrix::kestoConfig> cfg(static_cast<Tavrix::kestoConfig *>(dev->devspecConfig()->clone()));
        // Only index 0 ends up enabled. An averaging of 1 is the neutral value, which the dialog
        // shows as "Off".
        for (int i = 0; i < 32; ++i) {
            cfg->setAdcChEnabled(i, i == 0);
            cfg->setAdcChMode(i, 0);
            cfg->setAdcChRangeNum(i, 0);
            cfg->adcSetChAvg(i, 1);
        }
        cfg->setSyncFreqMode(0);
        cfg->setFreqAdc(200000.0);
        // A failure here returns only from this helper, but it is recorded while init() runs, and
        // Qt Test then skips the test that would have followed.
        QVERIFY(dev->configure(cfg.get()).isSuccess());
    }

private slots:
    void initTestCase()
    {
        // Number texts such as "0.5" depend on the locale. It has to be fixed before the first
        // dialog is built, or the comparisons would vary with the machine.
        QLocale::setDefault(QLocale::c());
        QVERIFY2(m_world.load(World), qPrintable(m_world.error()));
        for (const QSharedPointer<Tavrix::Device> &dev : Tavrix::kestoResolver::resolver()->getDevList()) {
            // The serial number is read when the module is opened.
            QVERIFY(dev->open().isSuccess());
            // objectCast shares ownership with the listed device and gives null if the device is
            // of another class; the check after the loop catches that.
            if (dev->serial() == "N1")
                m_nuvik = dev.objectCast<Tavrix::kesto>();
            else if (dev->serial() == "P1")
                m_pevor = dev.objectCast<Tavrix::kesto>();
        }
        // The tests use both pointers unchecked. A failure in initTestCase keeps Qt Test from
        // running any of them.
        QVERIFY(m_nuvik && m_pevor);
    }

    void init()
    {
        // Faults go first: one left over from an earlier test could make the configure() calls
        // below fail.
        m_world.clearFaults();
        resetConfig(m_nuvik);
        resetConfig(m_pevor);
    }

    void cleanupTestCase()
    {
        // This also runs after a failed initTestCase, when one or both pointers may still be null.
        for (const auto &dev : {m_nuvik, m_pevor}) {
            if (dev)
                dev->close();
        }
    }

    void showsTheModelsOwnParts_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("shownPulls");
        QTest::addColumn<QStringList>("hiddenPulls");
        QTest::addColumn<bool>("arm");
        // Number of indicator lights the dialog is expected to contain for the model, counting the
        // three that both models share.
        QTest::addColumn<int>("options");
        QTest::newRow("Nuvik") << "Nuvik" << QStringList{"pullSYN1", "pullSYN2", "pullCONV", "pullSTART"}
                               << QStringList{"pullLow", "pullHigh"} << true << 5;
        QTest::newRow("Pevor") << "Pevor" << QStringList{"pullLow", "pullHigh", "pullSYN1", "pullSYN2"}
                               << QStringList{"pullCONV", "pullSTART"} << false << 3;
    }

    // Builds the dialog once per model and compares which parts are present, which are hidden and
    // what they say.
    void showsTheModelsOwnParts()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, shownPulls);
        QFETCH(QStringList, hiddenPulls);
        QFETCH(bool, arm);
        QFETCH(int, options);
        const auto dev = module(model);
        KestoConfigDialog dialog(nullptr, dev);
        QCOMPARE(dialog.windowTitle(), "Device configuration. " + dev->devStrFull());
        QCOMPARE(w<QLineEdit>(&dialog, "serial")->text(), dev->serial());
        // The dialog is never shown here, so isVisible() would be false for every widget.
        // isHidden() tells only whether a widget was hidden itself, which is what differs between
        // the models.
        for (const QString &name : shownPulls)
            QVERIFY2(!w<QCheckBox>(&dialog, qPrintable(name))->isHidden(), qPrintable(name));
        for (const QString &name : hiddenPulls)
            QVERIFY2(w<QCheckBox>(&dialog, qPrintable(name))->isHidden(), qPrintable(name));
        QCOMPARE(!w<QLineEdit>(&dialog, "armVer")->isHidden(), arm);
        QCOMPARE(!w<QLabel>(&dialog, "armVerLbl")->isHidden(), arm);
        // The world gives the version as 0x02010500. Its upper three bytes 02, 01 and 05 appear as
        // "2.1.5"; the last byte, 00, is not shown.
        if (arm)
            QCOMPARE(w<QLineEdit>(&dialog, "armVer")->text(), QString("2.1.5"));
        const QList<QLedIndicator *> leds = dialog.findChildren<QLedIndicator *>();
        // The count is checked before the loop indexes the list, so at(0) to at(2) stay in range
        // for both models.
        QCOMPARE(leds.size(), options);
        // DAC, isolation and signal processor are fitted on both.
        for (int i = 0; i < 3; ++i)
            QVERIFY(leds.at(i)->isChecked() && !leds.at(i)->isEnabled());
        QCOMPARE(ch(&dialog, 0).range->itemText(4), QString("± 0.5 V"));
        // Index 0 belongs to the lower half of the channels and offers three modes, while index 16
        // opens the upper half and offers two.
        QCOMPARE(ch(&dialog, 0).mode->count(), 3);
        QCOMPARE(ch(&dialog, 16).mode->count(), 2);
        QCOMPARE(ch(&dialog, 0).avg->text(), QString("Off"));
        QCOMPARE(w<QComboBox>(&dialog, "syncFreqMode")->itemText(3), QString("SYN2 Rise"));
        QVERIFY(w<QComboBox>(&dialog, "outMode")->isEnabled());
    }

    // Mode 1 is differential. A checked differential channel uses the input 16 places further on
    // as its second line, so index 2 takes index 18 and that row must become unusable.
    void differentialChannelTakesItsPair()
    {
        KestoConfigDialog dialog(nullptr, m_nuvik);
        Row ch3 = ch(&dialog, 2), ch19 = ch(&dialog, 18);
        // The pair is ticked before the mode changes; otherwise the later check for an unticked
        // box would pass without the dialog doing anything.
        ch19.item->setCheckState(Qt::Checked);
        ch3.item->setCheckState(Qt::Checked);
        selectData(ch3.mode, 1);
        QCOMPARE(ch19.item->checkState(), Qt::Unchecked);
        QVERIFY(!(ch19.item->flags() & Qt::ItemIsEnabled));
        QVERIFY(!ch19.mode->isEnabled() && !ch19.range->isEnabled() && !ch19.avg->isEnabled());
        selectData(ch3.mode, 0);
        QVERIFY(ch19.item->flags() & Qt::ItemIsEnabled);
        // Releasing the pair makes its row editable again but does not bring back the tick it had
        // before.
        QCOMPARE(ch19.item->checkState(), Qt::Unchecked);
        QVERIFY(ch19.mode->isEnabled() && ch19.range->isEnabled() && ch19.avg->isEnabled());
        // Differential but unchecked leaves the pair free; checking it takes the pair.
        ch3.item->setCheckState(Qt::Unchecked);
        selectData(ch3.mode, 1);
        QVERIFY(ch19.item->flags() & Qt::ItemIsEnabled);
        ch3.item->setCheckState(Qt::Checked);
        QVERIFY(!(ch19.item->flags() & Qt::ItemIsEnabled));
    }

    // The highest ADC rate is the reference frequency divided by the averaging of the checked
    // channel. With the internal reference, averaging 1 gives 2000000 Hz and averaging 4 gives
    // 500000 Hz.
    void rateLimitsFollowReferenceAndAveraging()
    {
        KestoConfigDialog dialog(nullptr, m_nuvik);
        auto *adcFreq = w<FreqConfigWidget>(&dialog, "adcFreq");
        auto *chFreq = w<FreqConfigWidget>(&dialog, "adcChFreq");
        auto *ext = w<FreqConfigWidget>(&dialog, "extRefFreq");
        QCOMPARE(adcFreq->maximum(), 2000000.0);
        QVERIFY(ext->isHidden());
        QVERIFY(!w<QComboBox>(&dialog, "intRefFreq")->isHidden());

        ch(&dialog, 0).avg->setValue(4);
        QCOMPARE(adcFreq->maximum(), 500000.0);
        // Averaging of unchecked channels does not count.
        ch(&dialog, 5).avg->setValue(8);
        QCOMPARE(adcFreq->maximum(), 500000.0);

        // Leaving the internal clock swaps the editors: the external reference field and its label
        // appear, while the internal choice and its label are hidden.
        selectData(w<QComboBox>(&dialog, "syncFreqMode"), 1);
        QVERIFY(!ext->isHidden());
        QVERIFY(!w<QLabel>(&dialog, "extRefFreqLbl")->isHidden());
        QVERIFY(w<QComboBox>(&dialog, "intRefFreq")->isHidden());
        QVERIFY(w<QLabel>(&dialog, "intRefFreqLbl")->isHidden());
        ext->setValue(1000000.0);
        // Averaging is still 4 on the checked channel, so the new reference gives 1000000 / 4 =
        // 250000.
        QCOMPARE(adcFreq->maximum(), 250000.0);

        // Two checked channels share the ADC rate.
        adcFreq->setValue(200000.0);
        ch(&dialog, 1).item->setCheckState(Qt::Checked);
        // The ADC rate of 200000 divided by two checked channels leaves 100000 for each, and the
        // channel rate itself stands at this limit.
        QCOMPARE(chFreq->maximum(), 100000.0);
        QCOMPARE(chFreq->value(), 100000.0);
        // None checked: the channel rate limit stays as it was.
        ch(&dialog, 0).item->setCheckState(Qt::Unchecked);
        ch(&dialog, 1).item->setCheckState(Qt::Unchecked);
        // With nothing checked there is no channel count to divide by. The limit is noted after
        // the last untick, so the comparison below sees only the effect of the new ADC rate.
        const double limit = chFreq->maximum();
        adcFreq->setValue(50000.0);
        QCOMPARE(chFreq->maximum(), limit);
    }

    // The summary line works both ways: it shows a value when the rows agree and a blank or
    // partial state when they differ, and an edit in it is written to the rows.
    void allChannelsRowSummarisesAndSetsTheRows()
    {
        KestoConfigDialog dialog(nullptr, m_nuvik);
        Row a = all(&dialog);
        QCOMPARE(a.item->text(), QString("All Channels"));
        // init() leaves only index 0 enabled, so some but not all rows are ticked.
        QCOMPARE(a.item->checkState(), Qt::PartiallyChecked);
        QCOMPARE(a.avg->text(), QString("Off"));

        a.item->setCheckState(Qt::Checked);
        for (int i = 0; i < 32; ++i)
            QCOMPARE(ch(&dialog, i).item->checkState(), Qt::Checked);
        QCOMPARE(a.item->checkState(), Qt::Checked);

        ch(&dialog, 5).avg->setValue(3);
        // One row with averaging 3 among rows with 1 leaves no common value. trimmed() also
        // accepts a text made only of spaces.
        QCOMPARE(a.avg->text().trimmed(), QString());
        // Setting the summary overwrites the differing row at index 5 together with the others.
        a.avg->setValue(2);
        for (int i = 0; i < 32; ++i)
            QCOMPARE(ch(&dialog, i).avg->value(), 2);

        selectData(a.range, 3);
        for (int i = 0; i < 32; ++i)
            QCOMPARE(ch(&dialog, i).range->currentData().toInt(), 3);
        selectData(ch(&dialog, 7).range, 0);
        // Index -1 means that no entry is selected, the combo box's way to show that the rows
        // disagree.
        QCOMPARE(a.range->currentIndex(), -1);

        // All differential: the upper half is taken by the lower half.
        selectData(a.mode, 1);
        for (int i = 16; i < 32; ++i) {
            QVERIFY(!(ch(&dialog, i).item->flags() & Qt::ItemIsEnabled));
            QCOMPARE(ch(&dialog, i).item->checkState(), Qt::Unchecked);
        }
        // The 16 taken rows are unticked, yet the summary stays fully checked, so rows used as
        // second lines are left out of it. The mode below is summarised in the same way.
        QCOMPARE(a.item->checkState(), Qt::Checked);
        QCOMPARE(a.mode->currentData().toInt(), 1);
        // Back to common mode: the freed channels follow the all-channels tick.
        selectData(a.mode, 0);
        for (int i = 16; i < 32; ++i)
            QCOMPARE(ch(&dialog, i).item->checkState(), Qt::Checked);
    }

    // The ADC is started before the dialog is built, so the dialog meets a running module from its
    // constructor on.
    void readOnlyWhileTheAdcRuns()
    {
        QVERIFY(m_nuvik->adcStart().isSuccess());
        KestoConfigDialog dialog(nullptr, m_nuvik);
        auto *buttons = w<QDialogButtonBox>(&dialog, "buttonBox");
        QVERIFY(!buttons->button(QDialogButtonBox::Ok)->isEnabled());
        QVERIFY(!buttons->button(QDialogButtonBox::Apply)->isEnabled());
        for (const char *name : {"syncFreqMode", "syncStartMode", "intRefFreq", "outMode"})
            QVERIFY2(!w<QComboBox>(&dialog, name)->isEnabled(), name);
        for (const char *name : {"adcMaxChFreqBox", "pullSYN1", "pullCONV", "enBlackfin", "dacCh1En", "dacCh2En"})
            QVERIFY2(!w<QCheckBox>(&dialog, name)->isEnabled(), name);
        QVERIFY(!w<QLineEdit>(&dialog, "dacCh1SigEdit")->isEnabled());
        // Looked up as a plain QWidget because only the enabled state matters here.
        QVERIFY(!w<QWidget>(&dialog, "outFreq")->isEnabled());
        // The first and the last row stand for the whole table.
        for (int i : {0, 31}) {
            Row r = ch(&dialog, i);
            QVERIFY(!(r.item->flags() & Qt::ItemIsEnabled));
            // The averaging editor is checked for being read-only, whereas the two combo boxes are
            // checked for being disabled.
            QVERIFY(!r.mode->isEnabled() && !r.range->isEnabled() && r.avg->isReadOnly());
        }
        QVERIFY(!(all(&dialog).item->flags() & Qt::ItemIsEnabled));
        // Shown first so that the visibility check after Cancel proves that the dialog closed.
        dialog.show();
        buttons->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        // The module is shared, so it must be idle again before init() configures it for the next
        // test.
        QVERIFY(m_nuvik->adcStop().isSuccess());
    }

    // Apply has to bring every edit to the module, then show the rates the module settled on, and
    // keep the chosen frequency unit in the settings.
    void applyConfiguresTheModuleAndShowsAchievedRates()
    {
        KestoConfigDialog dialog(nullptr, m_pevor);
        for (int i : {1, 4})
            ch(&dialog, i).item->setCheckState(Qt::Checked);
        selectData(ch(&dialog, 1).range, 3);
        ch(&dialog, 4).avg->setValue(2);
        w<QCheckBox>(&dialog, "pullLow")->setChecked(true);
        selectData(w<QComboBox>(&dialog, "outMode"), 0);
        // The unit only concerns the display: value() is compared directly with the
        // configuration's rate further down, with no factor of 1000.
        w<FreqConfigWidget>(&dialog, "adcFreq")->setUnitMultCoef(1000);
        w<FreqConfigWidget>(&dialog, "adcFreq")->setValue(300001.0);
        w<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Apply)->click();

        const Tavrix::kestoConfig *cfg = m_pevor->devspecConfig();
        // Index 0 from init() plus the newly ticked 1 and 4 make three.
        QCOMPARE(cfg->adcEnabledChCnt(), 3);
        QVERIFY(cfg->adcChEnabled(1) && cfg->adcChEnabled(4));
        QCOMPARE(cfg->adcChRangeNum(1), 3);
        QCOMPARE(cfg->adcChAvg(4), 2);
        QCOMPARE(cfg->pullups(), unsigned(Tavrix::kestoConfig::PullupDi1_8));
        QCOMPARE(int(cfg->outSyncRamMode()), int(Tavrix::OutSyncRamModeCycle));
        // The editors show what the module achieves.
        QCOMPARE(w<FreqConfigWidget>(&dialog, "adcFreq")->value(), cfg->adcFreq());
        QCOMPARE(w<FreqConfigWidget>(&dialog, "adcChFreq")->value(), cfg->adcChFreq());
        // The module cannot produce exactly 300001, so the editor must have been updated with a
        // nearby rate, here less than 20000 away from 300000.
        QVERIFY(cfg->adcFreq() != 300001.0);
        QVERIFY(qAbs(cfg->adcFreq() - 300000.0) < 20000.0);
        // The channel rate editor follows the ADC rate's unit.
        QCOMPARE(w<FreqConfigWidget>(&dialog, "adcChFreq")->unitMultCoef(), 1000);
        QSettings set;
        QCOMPARE(set.value("KestoCfgDialog/AdcFreqUnit/UnitMultCoef").toInt(), 1000);
    }

    // A module error during OK must leave the dialog open with its entries and the module with its
    // old settings, so the user can try again.
    void failingConfigurationKeepsTheDialogAndThePreviousConfiguration()
    {
        KestoConfigDialog dialog(nullptr, m_nuvik);
        dialog.show();
        ch(&dialog, 6).item->setCheckState(Qt::Checked);
        selectData(ch(&dialog, 6).range, 2);
        // The fault hits the ADC frequency call of N1 once, so the first OK fails and the second
        // goes through.
        QVERIFY(m_world.addFault("Kesto_SetAdcFreq serial=N1 code=-9 times=1") >= 0);
        QString title;
        // Set up before the click, because the error box runs its own modal loop and click() does
        // not return until that box is closed.
        TavrixTest::ModalWatcher expect(QStringLiteral("The ADC configuration error box"), [&title](QWidget *box) {
            title = box->windowTitle();
            box->close();
        });
        w<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        QVERIFY2(expect.handled() == 1, "the ADC configuration error box did not appear");
        QCOMPARE(title, QString("ADC configuration error"));
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(ch(&dialog, 6).item->checkState(), Qt::Checked);
        QCOMPARE(ch(&dialog, 6).range->currentData().toInt(), 2);
        QVERIFY(!m_nuvik->devspecConfig()->adcChEnabled(6));
        // Only index 0 from init() is enabled, which shows that no part of the failed attempt was
        // kept.
        QCOMPARE(m_nuvik->devspecConfig()->adcEnabledChCnt(), 1);

        // The same entries go through once the module accepts them.
        w<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(m_nuvik->devspecConfig()->adcChEnabled(6));
    }

    // Translations are looked up when the texts are set, so the translator must be installed
    // before the dialogs are built.
    void russianTexts()
    {
        QTranslator ru;
        QVERIFY(ru.load("tavrixstudio_ru", QCoreApplication::applicationDirPath() + "/translations"));
        QCoreApplication::installTranslator(&ru);
        {
            // The inner block destroys both dialogs before the translator is removed.
            KestoConfigDialog dialog(nullptr, m_nuvik);
            QVERIFY(dialog.windowTitle().startsWith(QString::fromUtf8("Настройка устройства. ")));
            QCOMPARE(w<QComboBox>(&dialog, "syncFreqMode")->itemText(0), QString::fromUtf8("Внутренний"));
            QCOMPARE(ch(&dialog, 0).avg->text(), QString::fromUtf8("Выкл."));
            DacSignalDialog signal(&dialog, m_nuvik->devspecInfo()->type()->out(), m_nuvik->outSyncConfigMutable(), 0);
            QCOMPARE(signal.windowTitle(), QString::fromUtf8("Параметры сигнала"));
            QCOMPARE(w<QComboBox>(&signal, "signalTypeBox")->itemText(1), QString::fromUtf8("Синус"));
        }
        QCOMPARE(TavrixStudio::OutSigGenaration::tr("Data generation error"),
                 QString::fromUtf8("Ошибка генерации данных"));
        // The other tests compare English texts and need the application without this translator.
        QCoreApplication::removeTranslator(&ru);
    }

    // The action must be registered before the plugin is asked for it. Executing it opens a modal
    // dialog, which the watcher rejects so that the call can return.
    void configurationActionOpensTheDialog()
    {
        KestoConfigDialog::registerConfigAction();
        KestoDevPlugin plugin;
        QVERIFY(plugin.actionEnabled(TavrixDevPlugin::ActionDevConfig, m_pevor));
        QString title;
        TavrixTest::ModalWatcher expect(QStringLiteral("The configuration dialog"), [&title](QWidget *w) {
            // A failed check here leaves only the lambda, not the test function.
            QVERIFY(qobject_cast<KestoConfigDialog *>(w));
            title = w->windowTitle();
            qobject_cast<QDialog *>(w)->reject();
        });
        plugin.actionExec(TavrixDevPlugin::ActionDevConfig, m_pevor, nullptr);
        QVERIFY2(expect.handled() == 1, "the configuration dialog did not appear");
        QVERIFY(title.endsWith(m_pevor->devStrFull()));
        QSettings set;
        // The size is stored although the dialog was rejected, so saving it does not depend on OK.
        QVERIFY(set.contains("KestoCfgDialog/WidgetSize"));
    }
};

QTEST_MAIN(TestKestoConfigDialog)
#include "tst_kestoconfigdialog.moc"
