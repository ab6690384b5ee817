// The DAC signal rows of a configuration dialog and the signal dialog they open.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <memory>

#include "output/dacsignaldialog.h"
#include "output/dacsignalpulse.h"
#include "output/dacsignalsin.h"
#include "output/outsignalconfigctl.h"
#include "output/outsignalfabric.h"
#include "support/fakeoutputs.h"
#include "support/modaldialog.h"

namespace {

// Checks the dialog that edits one DAC channel's signal and preset, and the controller that ties a
// check box and a text line per channel to an output configuration. The helpers reach the dialog's
// parameter editors by the label shown beside them, and a null result means that no such row
// exists at the moment. Dialog tests edit fields, accept and read the configuration back. Row
// tests click the widgets and let a watcher answer the signal dialog that opens, so it has to be
// in place before the click.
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

QComboBox *typeBox(QWidget *dialog)
{
    return dialog->findChild<QComboBox *>("signalTypeBox");
}

// Goes by the displayed name, so it relies on untranslated texts. A name that is not in the list
// clears the selection.
void selectType(QWidget *dialog, const QString &shown)
{
    typeBox(dialog)->setCurrentIndex(typeBox(dialog)->findText(shown));
}

// A configuration dialog's two DAC rows.
struct Rows
{
    // Parent and owner of the boxes and lines below; the arrays only point to them.
    QWidget window;
    QCheckBox *boxes[2];
    QLineEdit *edits[2];

    Rows()
    {
        auto *layout = new QVBoxLayout(&window);
        for (int i = 0; i < 2; ++i) {
            boxes[i] = new QCheckBox(&window);
            edits[i] = new QLineEdit(&window);
            layout->addWidget(boxes[i]);
            layout->addWidget(edits[i]);
        }
        // Shown at once because simulated mouse clicks need visible widgets.
        window.show();
    }
    QList<QCheckBox *> boxList() { return {boxes[0], boxes[1]}; }
    QList<QLineEdit *> editList() { return {edits[0], edits[1]}; }
};

} // namespace

// Apart from the locale the tests share nothing. Each creates its type description first, since
// the configuration and the dialog are given a pointer to it and are destroyed before it.
class TestOutSignalUi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Labels and values run in parallel, one value per label. Amplitudes follow the output range:
    // at ±5 V the pulse goes from -5 to 5 and the ramp from 5 down to -5.
    void newSignalDefaults_data()
    {
        QTest::addColumn<double>("range");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("const ±10 V") << 10.0 << "Const" << QStringList{"Value"} << QList<double>{0.0};
        QTest::newRow("sine ±5 V") << 5.0 << "Sinus" << QStringList{"Frequency", "Amplitude", "Offset", "Phase"}
                                   << QList<double>{100000.0, 5.0, 0.0, 0.0};
        QTest::newRow("pulse ±5 V") << 5.0 << "Pulse"
                                    << QStringList{"Frequency", "Duty Cycle", "Pulse amplitude", "Pause amplitude"}
                                    << QList<double>{100000.0, 50.0, 5.0, -5.0};
        QTest::newRow("ramp ±5 V") << 5.0 << "Ramp" << QStringList{"Initial Amplitude", "End Amplitude"}
                                   << QList<double>{5.0, -5.0};
    }

    void newSignalDefaults()
    {
        QFETCH(double, range);
        QFETCH(QString, type);
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, values);
        Fake::TypeInfo info = Fake::TypeInfo::outputsOnly();
        // Set before the dialog is built, so that the defaults it offers are worked out from this
        // range.
        info.dacRange = range;
        Fake::SyncOutConfig cfg(&info);
        DacSignalDialog dialog(nullptr, &info, &cfg, 0);
        // A channel without a stored signal starts with the constant type.
        QCOMPARE(typeBox(&dialog)->currentText(), QString("Const"));
        selectType(&dialog, type);
        for (int i = 0; i < labels.size(); ++i) {
            QDoubleSpinBox *box = field(&dialog, labels.at(i));
            // Stops with the missing label's name before the null pointer would be used.
            QVERIFY2(box, qPrintable(labels.at(i)));
            QCOMPARE(box->value(), values.at(i));
        }
        if (type == "Const")
            QCOMPARE(field(&dialog, "Value")->suffix(), QString(" V"));
    }

    // Switching the type rebuilds the parameter rows. Coming back to the stored signal's type must
    // show its stored values, not those of a new signal.
    void storedSignalShownAgainAfterSwitchingTypes()
    {
        Fake::TypeInfo info = Fake::TypeInfo::outputsOnly();
        Fake::SyncOutConfig cfg(&info);
        cfg.outSyncDacSetSignal(1, QSharedPointer<Tavrix::DacSignalPulse>::create(2.0, -1.0, 500.0, 0.25));
        DacSignalDialog dialog(nullptr, &info, &cfg, 1);
        QCOMPARE(typeBox(&dialog)->currentText(), QString("Pulse"));
        // The duty cycle is stored as a fraction and shown in percent, so 0.25 appears as 25.
        QCOMPARE(field(&dialog, "Duty Cycle")->value(), 25.0);
        field(&dialog, "Duty Cycle")->setValue(80.0);

        selectType(&dialog, "Ramp");
        // Finding no such field shows that the pulse's rows were really taken out of the form.
        QVERIFY(!field(&dialog, "Duty Cycle"));
        // A new ramp starts at the upper end of the output range, which is 10 V for this type
        // description.
        QCOMPARE(field(&dialog, "Initial Amplitude")->value(), 10.0);
        selectType(&dialog, "Pulse");
        // The stored pulse, not the edit made before switching.
        QCOMPARE(field(&dialog, "Duty Cycle")->value(), 25.0);
        QCOMPARE(field(&dialog, "Frequency")->value(), 500.0);
        QCOMPARE(field(&dialog, "Pulse amplitude")->value(), 2.0);
        QCOMPARE(field(&dialog, "Pause amplitude")->value(), -1.0);
        // Exactly the pulse's rows below the type row.
        QCOMPARE(dialog.findChild<QFormLayout *>("paramsLout")->rowCount(), 5);
    }

    // Accepting the dialog stores the signal and the preset together. Whether the channel is
    // enabled is decided by the check box of its row, so the flag must stay as it was.
    void okWritesSignalAndPresetButNotTheEnableFlag()
    {
        Fake::TypeInfo info = Fake::TypeInfo::outputsOnly();
        Fake::SyncOutConfig cfg(&info);
        DacSignalDialog dialog(nullptr, &info, &cfg, 0);
        selectType(&dialog, "Sinus");
        field(&dialog, "Frequency")->setValue(1000.0);
        field(&dialog, "Amplitude")->setValue(2.0);
        field(&dialog, "Offset")->setValue(0.5);
        field(&dialog, "Phase")->setValue(90.0);
        auto *presetType = dialog.findChild<QComboBox *>("presetType");
        auto *presetValue = dialog.findChild<QDoubleSpinBox *>("presetValue");
        presetType->setCurrentIndex(presetType->findData(Tavrix::OutSyncPresetValue));
        presetValue->setValue(1.5);
        dialog.accept();

        const Tavrix::DacChParams &p = cfg.outSyncDacChParams(0);
        auto sine = p.signal.dynamicCast<Tavrix::DacSignalSin>();
        QVERIFY(sine);
        QCOMPARE(sine->signalFreq(), 1000.0);
        QCOMPARE(sine->amplitude(), 2.0);
        QCOMPARE(sine->offset(), 0.5);
        // The phase is entered in degrees and stored in radians: 90 becomes π/2, about 1.5708. The
        // small tolerance allows for rounding in the conversion.
        QVERIFY(qAbs(sine->phase() - M_PI / 2) < 1e-12);
        QVERIFY(!sine->strictPoints());
        QCOMPARE(p.preset.type, int(Tavrix::OutSyncPresetValue));
        QCOMPARE(p.preset.value, 1.5);
        QVERIFY(!p.enabled);
    }

    // The preset value can be edited only while its type is "specified value", but accept() stores
    // it for the other types too.
    void presetValueOnlyEditableForSpecifiedValueButAlwaysStored()
    {
        Fake::TypeInfo info = Fake::TypeInfo::outputsOnly();
        Fake::SyncOutConfig cfg(&info);
        Tavrix::DacPreset stored{Tavrix::OutSyncPresetValue, -2.0};
        cfg.outSyncDacSetPreset(0, stored);
        DacSignalDialog dialog(nullptr, &info, &cfg, 0);
        auto *presetType = dialog.findChild<QComboBox *>("presetType");
        auto *presetValue = dialog.findChild<QDoubleSpinBox *>("presetValue");
        QCOMPARE(presetType->currentData().toInt(), int(Tavrix::OutSyncPresetValue));
        QCOMPARE(presetValue->value(), -2.0);
        QVERIFY(presetValue->isEnabled());
        // The lower limit mirrors the range of ±10 V.
        QCOMPARE(presetValue->minimum(), -10.0);
        QCOMPARE(presetValue->suffix(), QString(" V"));
        presetType->setCurrentIndex(presetType->findData(Tavrix::OutSyncPresetFirstPoint));
        QVERIFY(!presetValue->isEnabled());
        presetType->setCurrentIndex(presetType->findData(Tavrix::OutSyncPresetNoChange));
        QVERIFY(!presetValue->isEnabled());
        // A disabled spin box still takes values from code, which lets the test see that the
        // number is stored even when the user could not type it.
        presetValue->setValue(3.0);
        dialog.accept();
        QCOMPARE(cfg.outSyncDacChParams(0).preset.type, int(Tavrix::OutSyncPresetNoChange));
        QCOMPARE(cfg.outSyncDacChParams(0).preset.value, 3.0);
    }

    // A device type without presets hides that group, and accepting must leave the stored preset
    // untouched.
    void withoutPresetSupportOnlyTheSignalChanges()
    {
        Fake::TypeInfo info = Fake::TypeInfo::outputsOnly();
        info.presetSupport = false;
        Fake::SyncOutConfig cfg(&info);
        // A value other than zero is stored first, so that an overwrite by the hidden editors
        // would be noticed.
        Tavrix::DacPreset stored{Tavrix::OutSyncPresetNoChange, 4.0};
        cfg.outSyncDacSetPreset(0, stored);
        DacSignalDialog dialog(nullptr, &info, &cfg, 0);
        QVERIFY(dialog.findChild<QGroupBox *>("presetGroup")->isHidden());
        field(&dialog, "Value")->setValue(1.25);
        dialog.accept();
        // The description text contains both type and value, so one comparison covers the whole
        // signal.
        QCOMPARE(Tavrix::OutSignalFabric::instance()->createSignalDescription(cfg.outSyncDacChParams(0).signal),
                 QString("Const: Value = 1.25"));
        QCOMPARE(cfg.outSyncDacChParams(0).preset.type, int(Tavrix::OutSyncPresetNoChange));
        QCOMPARE(cfg.outSyncDacChParams(0).preset.value, 4.0);
    }

    // The controller fills the rows from the configuration when it is created, and a click on a
    // box goes straight back into the configuration without any dialog, since a signal is already
    // there.
    void rowsShowTheConfiguration()
    {
        Fake::TypeInfo info = Fake::TypeInfo::outputsOnly();
        // There are two rows but one channel, so the second row has nothing to stand for.
        info.dacChannels = 1;
        auto cfg = QSharedPointer<Fake::SyncOutConfig>::create(&info);
        cfg->outSyncDacSetSignal(0, QSharedPointer<Tavrix::DacSignalSin>::create(1.0, 0.0, 1000.0, 0.0, false));
        cfg->outSyncDacChEnable(0, true);
        Rows rows;
        OutSignalConfigCtl ctl(&rows.window, cfg, &info, rows.boxList(), rows.editList(), true);
        QVERIFY(rows.boxes[0]->isChecked());
        // Only the beginning is compared; the remaining parameters in the text are left open.
        QVERIFY(rows.edits[0]->text().startsWith("Sinus: F = 1000 Hz"));
        QVERIFY(rows.edits[0]->isReadOnly());
        // With the cursor at the start, a description longer than the line shows its beginning and
        // not its end.
        QCOMPARE(rows.edits[0]->cursorPosition(), 0);
        // Only one DAC channel: the second row is off.
        QVERIFY(!rows.boxes[1]->isEnabled());
        QVERIFY(!rows.edits[1]->isEnabled());

        // The first click switches the channel off and the second on again; the configuration
        // follows each time.
        rows.boxes[0]->click();
        QVERIFY(!cfg->outSyncDacChParams(0).enabled);
        rows.boxes[0]->click();
        QVERIFY(cfg->outSyncDacChParams(0).enabled);
    }

    void tickingWithoutSignalAsksForOne_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << false;
        QTest::newRow("accepted") << true;
    }

    // Ticking a channel that has no signal opens the signal dialog. Accepting it stores the signal
    // and keeps the tick, while cancelling takes the tick back and leaves the channel empty.
    void tickingWithoutSignalAsksForOne()
    {
        QFETCH(bool, accept);
        Fake::TypeInfo info = Fake::TypeInfo::outputsOnly();
        auto cfg = QSharedPointer<Fake::SyncOutConfig>::create(&info);
        Rows rows;
        OutSignalConfigCtl ctl(&rows.window, cfg, &info, rows.boxList(), rows.editList(), true);
        // The dialog is modal, so the click below returns only after this handler has accepted or
        // rejected it.
        TavrixTest::ModalWatcher expect(QStringLiteral("The signal dialog"), [accept](QWidget *w) {
            auto *dialog = qobject_cast<DacSignalDialog *>(w);
            QVERIFY(dialog);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        rows.boxes[1]->click();
        QVERIFY2(expect.handled() == 1, "the signal dialog did not appear");
        QCOMPARE(rows.boxes[1]->isChecked(), accept);
        QCOMPARE(cfg->outSyncDacChParams(1).enabled, accept);
        QCOMPARE(!cfg->outSyncDacChParams(1).signal.isNull(), accept);
        // The dialog is accepted unchanged, which stores the default constant of 0 V. After
        // cancelling, the line stays empty.
        QCOMPARE(rows.edits[1]->text(), accept ? QString("Const: Value = 0") : QString());
        // The click was on the second row, so the first channel must not change.
        QVERIFY(!cfg->outSyncDacChParams(0).enabled);
    }

    // Clicking the text line opens the same dialog but only edits the signal: the new ramp is
    // stored and described while the channel stays off.
    void clickingTheLineOfADisabledChannelKeepsItDisabled()
    {
        Fake::TypeInfo info = Fake::TypeInfo::outputsOnly();
        auto cfg = QSharedPointer<Fake::SyncOutConfig>::create(&info);
        Rows rows;
        OutSignalConfigCtl ctl(&rows.window, cfg, &info, rows.boxList(), rows.editList(), true);
        TavrixTest::ModalWatcher expect(QStringLiteral("The signal dialog"), [](QWidget *w) {
            auto *dialog = qobject_cast<DacSignalDialog *>(w);
            QVERIFY(dialog);
            selectType(dialog, "Ramp");
            dialog->accept();
        });
        QTest::mouseClick(rows.edits[0], Qt::LeftButton);
        QVERIFY2(expect.handled() == 1, "the signal dialog did not appear");
        // The ramp keeps the default frequency, because only the type was changed before
        // accepting.
        QVERIFY(rows.edits[0]->text().startsWith("Ramp: F = 100000 Hz"));
        QVERIFY(!rows.boxes[0]->isChecked());
        QVERIFY(!cfg->outSyncDacChParams(0).enabled);
    }

    // The last constructor argument decides whether the rows can be edited. With false, they show
    // the configuration but react to neither the box nor the line.
    void readOnlyRowsShowButCannotBeChanged()
    {
        Fake::TypeInfo info = Fake::TypeInfo::outputsOnly();
        auto cfg = QSharedPointer<Fake::SyncOutConfig>::create(&info);
        cfg->outSyncDacSetSignal(0, QSharedPointer<Tavrix::DacSignalPulse>::create(1.0, 0.0, 1000.0, 0.25));
        cfg->outSyncDacChEnable(0, true);
        Rows rows;
        OutSignalConfigCtl ctl(&rows.window, cfg, &info, rows.boxList(), rows.editList(), false);
        QVERIFY(rows.boxes[0]->isChecked());
        // The stored duty cycle of 0.25 is described as 25 %.
        QVERIFY(rows.edits[0]->text().contains("D = 25 %"));
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!rows.boxes[i]->isEnabled());
            QVERIFY(!rows.edits[i]->isEnabled());
        }
        // Should a dialog open after all, it is closed at once, so the test fails on the count and
        // does not hang in a modal loop.
        TavrixTest::ModalWatcher none(QStringLiteral("An unwanted signal dialog"), [](QWidget *w) { w->close(); });
        QTest::mouseClick(rows.edits[1], Qt::LeftButton);
        // A dialog could also open with a delay, so some time passes with events being processed
        // before the count is checked.
        QTest::qWait(400);
        QCOMPARE(none.handled(), 0);
    }
};

QTEST_MAIN(TestOutSignalUi)
#include "tst_outsignalui.moc"
