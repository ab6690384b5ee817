/*
 * Drives the small shell widgets with key presses, mouse clicks and wheel events, then compares
 * values, signals, texts and painted pixels. Tests reach inner controls through findChild(), so
 * they depend on the child types and, in places, on object names. Settings are cleared before each
 * test, which keeps a stored unit or file path from leaking into the next one. Tests of modal
 * dialogs arm a watcher before the click, since the click does not return until the dialog has
 * closed.
 */
#include "shell/framework/comboboxnowheel.h"
#include "shell/framework/freqconfigwidget.h"
#include "shell/framework/optionalfileselection.h"
#include "shell/framework/qhexspinbox.h"
#include "shell/framework/qledindicator.h"
#include "shell/framework/spinboxnowheel.h"
#include "shell/framework/waitdialog.h"
#include "support/modaldialog.h"
#include "support/testsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Makes validate() and valueFromText() public, so that exact strings can be checked without typing
// them key by key.
class HexBoxProbe : public QHexSpinBox
{
public:
    using QHexSpinBox::validate;
    using QHexSpinBox::valueFromText;
};

class FileChooser : public OptionalFileSelection
{
public:
    using OptionalFileSelection::OptionalFileSelection;
    QString fileDlgCaption() const override { return QStringLiteral("Choose firmware"); }
    QString fileDlgFilters() const override { return QStringLiteral("Firmware (*.ldr)"); }
    // The chooser stores the picked path under this key, and the test reads it back from a default
    // QSettings, so both spellings must match.
    QString fileLastdirSettingsEntry() const override { return QStringLiteral("TestLastFile"); }
};

// Sends a wheel step to w; an ignored event is what lets the scroll area
// around the widget take the step instead.
bool wheelAccepted(QWidget *w, int delta)
{
    const QPoint pos = w->rect().center();
    // The angle delta is in eighths of a degree, so 120 is one notch of 15 degrees; a positive
    // value turns the wheel away from the user.
    QWheelEvent ev(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    // sendEvent() delivers before it returns, so the accepted flag can be read straight away.
    QApplication::sendEvent(w, &ev);
    return ev.isAccepted();
}

// A click on the box's indicator, where a user clicks it.
void clickCheck(QCheckBox *check)
{
    // A check box reacts only over its indicator and label. In a layout it can be much wider than
    // both, so a click at its centre could miss; 8 pixels from the left edge hits the indicator.
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(8, check->height() / 2));
}

} // namespace

// Qt Test runs the private slots in the order declared: initTestCase() once, init() before each
// test and each data row. A slot whose name ends in _data fills the table for the test of the same
// name.
class TestShellWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void freqUnitSwitchKeepsValue();
    void freqSetValueAndUserEdit();
    void freqLoadUnitSettings_data();
    void freqLoadUnitSettings();
    void freqReturnDoesNotPressDefaultButton();

    void hexValidate_data();
    void hexValidate();
    void hexTypingAndDisplay();
    void hexWideWidths();

    void ledPaintsLitAndDark();
    void ledBlinkRequestsCollapse();

    void noWheelLeavesValueAndScrolls();
    void waitDialogLooks();

    void fileChooserOpensOnClickAndOnTickWhileEmpty();
    void fileChooserDisabled();
};

void TestShellWidgets::initTestCase()
{
    // The C locale makes the point the decimal separator, so typing "1.5" means the same on every
    // machine. It has to be set before the widgets are created.
    QLocale::setDefault(QLocale::c());
}

void TestShellWidgets::init()
{
    TavrixTest::clearSettings();
}

// The value is held in hertz and the unit changes only how it is shown, so changing the unit must
// report unitChanged and not valueChanged.
void TestShellWidgets::freqUnitSwitchKeepsValue()
{
    FreqConfigWidget w;
    w.setValue(800);
    auto *spin = w.findChild<QDoubleSpinBox *>();
    auto *unit = w.findChild<QComboBox *>();
    QCOMPARE(unit->count(), 3);
    QCOMPARE(unit->itemText(1), QStringLiteral("KHz"));

    QSignalSpy valueSpy(&w, &FreqConfigWidget::valueChanged);
    QSignalSpy unitSpy(&w, &FreqConfigWidget::unitChanged);
    w.show();
    unit->setFocus();
    QTest::keyClick(unit, Qt::Key_Down); // Hz -> KHz as a user would
    QCOMPARE(w.unitMultCoef(), 1000);
    // 800 Hz divided by the multiplier 1000 is shown as 0.8, while value() still gives 800.
    QCOMPARE(spin->value(), 0.8);
    QCOMPARE(w.value(), 800.0);
    QCOMPARE(valueSpy.count(), 0);
    QCOMPARE(unitSpy.count(), 1);
    QCOMPARE(unitSpy.at(0).at(0).toInt(), 1000);

    // Limits follow the unit; the stored limit in hertz stays.
    w.setMaximum(100000);
    w.setUnitMultCoef(1000000);
    // The limit of 100000 Hz divided by 1000000 gives 0.1 MHz in the spin box. The value, now
    // 0.0008 MHz, must come back as 800 without rounding loss.
    QCOMPARE(spin->maximum(), 0.1);
    QCOMPARE(w.maximum(), 100000.0);
    QCOMPARE(w.value(), 800.0);
}

void TestShellWidgets::freqSetValueAndUserEdit()
{
    FreqConfigWidget w;
    QSignalSpy valueSpy(&w, &FreqConfigWidget::valueChanged);
    QSignalSpy uiSpy(&w, &FreqConfigWidget::valueChangedFromUi);
    w.setValue(250);
    w.setValue(250);
    // The second setValue() repeats the current value and must stay silent; neither call comes
    // from the user, so the UI signal stays at zero.
    QCOMPARE(valueSpy.count(), 1);
    QCOMPARE(uiSpy.count(), 0);

    w.setUnitMultCoef(1000);
    auto *spin = w.findChild<QDoubleSpinBox *>();
    w.show();
    spin->setFocus();
    // With the old text selected, the typed characters replace it instead of being added to it.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("1.5"));
    QCOMPARE(uiSpy.count(), 0); // keyboard tracking is off
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(w.value(), 1500.0);
    QCOMPARE(uiSpy.count(), 1);
    QCOMPARE(uiSpy.at(0).at(0).toDouble(), 1500.0);
    // One signal came from setValue(250) and one from typing. A third would mean that the unit
    // change was reported as a value change.
    QCOMPARE(valueSpy.count(), 2);
    QCOMPARE(valueSpy.last().at(0).toDouble(), 1500.0);
}

void TestShellWidgets::freqLoadUnitSettings_data()
{
    // A QVariant column lets a row hold a number, a text or nothing; an invalid QVariant tells the
    // test not to write the key at all.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("MHz") << QVariant(1000000) << 1000000;
    // A stored number that matches no unit ends at 1000, the unit set before loading, and so does
    // text that is not a number. A missing key gives 1 instead.
    QTest::newRow("no such unit") << QVariant(10) << 1000;
    QTest::newRow("garbage") << QVariant(QStringLiteral("fast")) << 1000;
    QTest::newRow("absent") << QVariant() << 1;
}

void TestShellWidgets::freqLoadUnitSettings()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    QSettings set;
    if (stored.isValid())
        set.setValue(QStringLiteral("Freq/UnitMultCoef"), stored);
    FreqConfigWidget w;
    // Starting from a unit other than hertz tells the two outcomes apart: 1000 for a bad entry, 1
    // for a missing one.
    w.setUnitMultCoef(1000);
    w.loadUnitSettings(set, QStringLiteral("Freq"));
    QCOMPARE(w.unitMultCoef(), expected);

    w.setUnitMultCoef(1000000);
    w.saveUnitSettings(set, QStringLiteral("Saved"));
    QCOMPARE(set.value(QStringLiteral("Saved/UnitMultCoef")).toInt(), 1000000);
}

// A spin box normally lets Return pass on to its dialog, which then presses the default button.
// Here Return must only commit the typed number and leave the dialog open.
void TestShellWidgets::freqReturnDoesNotPressDefaultButton()
{
    QDialog dlg;
    auto *layout = new QVBoxLayout(&dlg);
    auto *freq = new FreqConfigWidget(&dlg);
    auto *hex = new QHexSpinBox(&dlg);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dlg);
    layout->addWidget(freq);
    layout->addWidget(hex);
    layout->addWidget(ok);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    dlg.show();

    QSignalSpy accepted(&dlg, &QDialog::accepted);
    QTest::keyClick(freq->findChild<QDoubleSpinBox *>(), Qt::Key_Return);
    QTest::keyClick(hex, Qt::Key_Return);
    QCOMPARE(accepted.count(), 0);
    // Return on the button itself must accept the dialog; this proves that the zero above is not
    // due to a missing connection.
    QTest::keyClick(ok, Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
}

void TestShellWidgets::hexValidate_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");
    // validate() may rewrite its input, so each row also gives the text expected afterwards: "ff"
    // becomes "0xFF", with prefix and upper case added.
    QTest::addColumn<QString>("shown");
    QTest::newRow("padded") << "0x00FF" << int(QValidator::Acceptable) << "0x00FF";
    QTest::newRow("lower case, no prefix") << "ff" << int(QValidator::Acceptable) << "0xFF";
    QTest::newRow("largest") << "0xffff" << int(QValidator::Acceptable) << "0xFFFF";
    // 0x10000 is 65536, one more than the 16-bit maximum of 65535. The text is still rewritten
    // although it is refused.
    QTest::newRow("above largest") << "10000" << int(QValidator::Invalid) << "0x10000";
    QTest::newRow("prefix only") << "0x" << int(QValidator::Intermediate) << "0x";
    QTest::newRow("empty") << "" << int(QValidator::Intermediate) << "";
    QTest::newRow("blanks") << "0x  " << int(QValidator::Intermediate) << "0x  ";
    QTest::newRow("not hex") << "0xG1" << int(QValidator::Invalid) << "0xG1";
    QTest::newRow("negative") << "-1" << int(QValidator::Invalid) << "0x-1";
}

void TestShellWidgets::hexValidate()
{
    QFETCH(QString, input);
    QFETCH(int, state);
    QFETCH(QString, shown);
    HexBoxProbe box;
    // The cursor starts at the end and is passed by reference. When "ff" grows to "0xFF" the
    // length goes from 2 to 4, and the cursor must stay inside the new text.
    int pos = input.size();
    QCOMPARE(int(box.validate(input, pos)), state);
    QCOMPARE(input, shown);
    QVERIFY(pos >= 0 && pos <= input.size());
}

void TestShellWidgets::hexTypingAndDisplay()
{
    QHexSpinBox box;
    QCOMPARE(box.maximum(), 0xFFFF);
    box.setValue(255);
    // The text is padded to the full width: 16 bits make four digits, so 255 is shown as 0x00FF.
    QCOMPARE(box.text(), QStringLiteral("0x00FF"));

    box.show();
    box.setFocus();
    box.selectAll();
    QTest::keyClicks(&box, QStringLiteral("a5"));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.value(), 0xA5);
    QCOMPARE(box.text(), QStringLiteral("0x00A5"));

    box.selectAll();
    QTest::keyClicks(&box, QStringLiteral("12345")); // the fifth digit is refused
    QTest::keyClick(&box, Qt::Key_Return);
    // After four digits the box holds 0x1234. A fifth would make 0x12345, or 74565, which is above
    // 65535, so that key press changes nothing.
    QCOMPARE(box.value(), 0x1234);
}

// The digits shown and the maximum follow the bit width. At 32 bits the upper half of the range
// does not fit a positive int, so those patterns are held as negative numbers.
void TestShellWidgets::hexWideWidths()
{
    QHexSpinBox box;
    box.setBitsWidth(8);
    QCOMPARE(box.maximum(), 0xFF);
    box.setValue(10);
    QCOMPARE(box.text(), QStringLiteral("0x0A"));

    box.setBitsWidth(32);
    box.setValue(-1);
    // An int of -1 has all 32 bits set, hence eight F digits.
    QCOMPARE(box.text(), QStringLiteral("0xFFFFFFFF"));
    HexBoxProbe probe;
    probe.setBitsWidth(32);
    QCOMPARE(probe.valueFromText(QStringLiteral("0x80000000")), int(0x80000000u));
    QString text = QStringLiteral("FFFFFFFF");
    int pos = 0;
    QCOMPARE(probe.validate(text, pos), QValidator::Acceptable);
    // Nine digits give 2 to the power 32, one more than 32 bits can hold. The text is assigned
    // anew because the previous call may have rewritten it.
    text = QStringLiteral("100000000");
    QCOMPARE(probe.validate(text, pos), QValidator::Invalid);
}

void TestShellWidgets::ledPaintsLitAndDark()
{
    QLedIndicator led(nullptr, 40);
    QCOMPARE(led.minimumSize(), QSize(40, 40));
    QVERIFY(led.isCheckable());
    QCOMPARE(led.property("onColor1").value<QColor>(), QColor(0, 255, 0));
    QCOMPARE(led.property("offColor2").value<QColor>(), QColor(0, 128, 0));
    led.resize(40, 40);

    led.setChecked(true);
    // grab() paints the widget into a pixmap without showing it; (20, 20) is the middle of the 40
    // by 40 light.
    const QColor lit = led.grab().toImage().pixelColor(20, 20);
    led.setChecked(false);
    const QColor dark = led.grab().toImage().pixelColor(20, 20);
    // The bounds are loose because shading and smoothing shift the exact colour; they only have to
    // separate a bright green from a dark one.
    QVERIFY2(lit.green() > 180 && lit.red() < 60, qPrintable(lit.name()));
    QVERIFY2(dark.green() < 120 && dark.red() < 60, qPrintable(dark.name()));

    led.setProperty("onColor1", QColor(255, 0, 0));
    led.setProperty("onColor2", QColor(192, 0, 0));
    led.setChecked(true);
    const QColor red = led.grab().toImage().pixelColor(20, 20);
    QVERIFY2(red.red() > 180 && red.green() < 60, qPrintable(red.name()));
    // The outer ring is grey, not the light's colour.
    const QColor ring = led.grab().toImage().pixelColor(20, 2);
    // Two pixels below the top edge lies the ring. In a grey the channels are nearly equal,
    // whereas the red light would put red far above green.
    QVERIFY2(qAbs(ring.red() - ring.green()) < 20, qPrintable(ring.name()));
}

// Requests made during a blink are not counted up: the running blink is followed by one more, so
// three quick calls light the LED twice.
void TestShellWidgets::ledBlinkRequestsCollapse()
{
    QLedIndicator led(nullptr, 16);
    led.setBlinkInterval(20);
    int lights = 0;
    // Only changes to lit are counted, so one full blink adds one.
    connect(&led, &QAbstractButton::toggled, this, [&lights](bool on) { lights += on ? 1 : 0; });

    led.blink();
    led.blink();
    led.blink();
    QVERIFY(led.isChecked());
    // Two blinks take four intervals, however late the timers fire; then nothing more.
    QTRY_VERIFY(lights == 2 && !led.isChecked());
    // 100 ms is five intervals of 20 ms, enough time for an unwanted third blink to show up.
    QTest::qWait(100);
    QCOMPARE(lights, 2);

    // Once the sequence has ended, a new request must start a blink again and bring the count to
    // 3.
    led.blink();
    QTRY_VERIFY(lights == 3 && !led.isChecked());
}

void TestShellWidgets::noWheelLeavesValueAndScrolls()
{
    SpinBoxNoWheel spin;
    ComboBoxNoWheel combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    spin.setValue(5);
    spin.show();
    combo.show();
    QVERIFY(!wheelAccepted(&spin, -120));
    QVERIFY(!wheelAccepted(&spin, 120));
    QCOMPARE(spin.value(), 5);
    QVERIFY(!wheelAccepted(&combo, -120));
    // A step of -120 would move a plain combo box from the first item to the second.
    QCOMPARE(combo.currentIndex(), 0);

    // The plain widgets do take the wheel, so the checks above are meaningful.
    QSpinBox plain;
    plain.setValue(5);
    plain.show();
    QVERIFY(wheelAccepted(&plain, 120));
    QCOMPARE(plain.value(), 6);
}

void TestShellWidgets::waitDialogLooks()
{
    WaitDialog dlg;
    dlg.setText(QStringLiteral("Refresh list of devices..."));
    QCOMPARE(dlg.objectName(), QStringLiteral("WaitDialog"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Waiting..."));
    QCOMPARE(dlg.windowModality(), Qt::ApplicationModal);
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dlg.size(), QSize(416, 57));
    auto *label = dlg.findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Refresh list of devices..."));
    QCOMPARE(label->alignment(), Qt::AlignCenter);
}

void TestShellWidgets::fileChooserOpensOnClickAndOnTickWhileEmpty()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dsp.ldr"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QWidget parent;
    auto *check = new QCheckBox(&parent);
    auto *edit = new QLineEdit(&parent);
    auto *layout = new QVBoxLayout(&parent);
    layout->addWidget(check);
    layout->addWidget(edit);
    // Declared after parent, the chooser is destroyed first, while the check box and the edit it
    // works with still exist.
    FileChooser chooser(&parent, check, edit, true);
    QVERIFY(edit->isReadOnly());
    parent.show();

    QString caption;
    bool choose = false;
    // The handler runs while the click that opened the dialog is still waiting. It captures by
    // reference, so setting choose later changes what it does with the next dialog. A failed
    // QVERIFY inside leaves only the lambda, not the test.
    TavrixTest::ModalWatcher watcher("The file dialog", [&](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        QVERIFY(dlg);
        caption = dlg->windowTitle();
        if (choose) {
            // Typed: selectFile() leaves a focused name field alone.
            auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(file);
            QTest::keyClick(name, Qt::Key_Return);
        } else {
            dlg->reject();
        }
    });

    // Ticking with no file opens the dialog; cancelling leaves the edit empty.
    clickCheck(check);
    QCOMPARE(watcher.handled(), 1);
    QCOMPARE(caption, QStringLiteral("Choose firmware"));
    QVERIFY(edit->text().isEmpty());

    // Clicking the edit opens it as well; choosing a file shows and remembers it.
    choose = true;
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(watcher.handled(), 2);
    QCOMPARE(edit->text(), file);
    // A fresh QSettings object shows that the path reached the settings and not just the edit.
    QCOMPARE(QSettings().value(QStringLiteral("TestLastFile")).toString(), file);

    // With a file chosen, ticking again opens nothing.
    clickCheck(check);
    clickCheck(check);
    // Two clicks toggle the box twice, so one of them was a tick with the edit filled. The
    // unchanged count proves that no dialog came up for it.
    QVERIFY(check->isChecked());
    QCOMPARE(watcher.handled(), 2);
}

void TestShellWidgets::fileChooserDisabled()
{
    QWidget parent;
    auto *check = new QCheckBox(&parent);
    auto *edit = new QLineEdit(&parent);
    FileChooser chooser(&parent, check, edit, false);
    QVERIFY(!check->isEnabled());
    QVERIFY(edit->isReadOnly());
    parent.show();
    // No dialog is expected. If one did open, closing it would let the click return, and the count
    // would then fail the test instead of blocking it.
    TavrixTest::ModalWatcher watcher("The file dialog", [](QWidget *w) { w->close(); });
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(watcher.handled(), 0);
}

QTEST_MAIN(TestShellWidgets)
#include "tst_shell_widgets.moc"
