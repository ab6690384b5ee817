/*
 * Builds a grid of LEDs and DAC rows from what the device type reports and moves values between
 * them and the module. m_outVal holds the digital output word; the LEDs and the hexadecimal box
 * are two views of it, and an edit in either goes through updateOutIndicators, which brings the
 * other into line. Nothing reaches the module until a button is pressed. The output word and the
 * DAC values are loaded in the constructor and stored in the destructor, whichever way the dialog
 * is closed.
 */
#include "devices/kestoasynciodialog.h"

#include "core/error.h"
#include "core/units.h"
#include "device/devicetypeinfo.h"
#include "kesto/kesto.h"
#include "output/devoutsync.h"
#include "output/devoutsyncconfig.h"
#include "shell/framework/qledindicator.h"
#include "ui_kestoasynciodialog.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace {

const QString settingsGroup = QStringLiteral("KestoAsyncIoDialog");
const QString digValKey = QStringLiteral("AsyncOutDigVal");
// The placeholder is the channel counted from 0, while the button counts from 1: the value of
// "Output to DAC1" is stored as AsyncOutDacVal0.
const QString dacValKey = QStringLiteral("AsyncOutDacVal%1");
constexpr int ledSize = 24;
constexpr int inPinsCnt = 16;

} // namespace

KestoAsyncIoDialog::KestoAsyncIoDialog(QWidget *parent, QSharedPointer<Tavrix::kesto> dev)
    : QDialog(parent), m_ui(new Ui::KestoAsyncIoDialog), m_dev(dev)
{
    m_ui->setupUi(this);
    setWindowTitle(windowTitle() + QStringLiteral(". ") + m_dev->devStrFull());

    const Tavrix::DeviceTypeInfo *type = m_dev->devTypeInfo();
    // Without type information out stays null, and the dialog then offers neither output LEDs nor
    // DAC rows.
    const Tavrix::DevOutInfo *out = type ? type->out() : nullptr;

    // Line 1 stands rightmost, so the LEDs read like the number with its top bit on the left.
    const int outPins = out ? out->outDigChannelsCnt() : 0;
    // Bit 0 (DO1) goes to column 17 and bit 15 (DO16) to column 2, so each output stands above the
    // input with the same bit.
    for (int i = 0; i < outPins; ++i)
        addOutPin(17 - i, i, QStringLiteral("DO%1").arg(i + 1));

    // The two synchronisation lines are bits 17 and 16 of the input word and take columns 0 and 1,
    // left of DI 16 in column 2, which keeps the bits in descending order.
    addInPin(0, 17, QStringLiteral("DI_SYN2"));
    addInPin(1, 16, QStringLiteral("DI_SYN1"));
    for (int i = 0; i < inPinsCnt; ++i)
        addInPin(17 - i, i, QStringLiteral("DI %1").arg(i + 1));

    connect(m_ui->asyncInBtn, &QPushButton::clicked, this, &KestoAsyncIoDialog::asyncIn);
    connect(m_ui->asyncOutBtn, &QPushButton::clicked, this, &KestoAsyncIoDialog::asyncOut);
    connect(m_ui->asyncOutHexVal, &QSpinBox::editingFinished, this, &KestoAsyncIoDialog::asyncOutHexChanged);

    QSettings set;
    set.beginGroup(settingsGroup);
    // Needs the output LEDs created above, since it ticks those found in m_outPins. A missing or
    // non-numeric entry gives 0.
    updateOutIndicators(set.value(digValKey, 0).toUInt());
    set.endGroup();

    // This test also covers addDac, which uses the type information without checking it again.
    if (out && out->outDacAsyncSupport()) {
        for (int ch = 0; ch < out->outDacChannelsCnt(); ++ch)
            addDac(ch);
    }
}

KestoAsyncIoDialog::~KestoAsyncIoDialog()
{
    QSettings set;
    set.beginGroup(settingsGroup);
    set.setValue(digValKey, m_outVal);
    // The spin boxes are children of the dialog and are destroyed only by the base class after
    // this body, so their values can still be read here.
    for (const AsyncDacState &dac : qAsConst(m_dacs))
        set.setValue(dacValKey.arg(dac.ch), dac.box->value());
    set.endGroup();
    delete m_ui;
}

void KestoAsyncIoDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        // retranslateUi has just put back the form's plain title, so the device name is appended
        // once and does not pile up with each language change.
        setWindowTitle(windowTitle() + QStringLiteral(". ") + m_dev->devStrFull());
        for (const AsyncDacState &dac : qAsConst(m_dacs))
            dac.btn->setText(tr("Output to DAC%1").arg(dac.ch + 1));
    }
    QDialog::changeEvent(event);
}

void KestoAsyncIoDialog::addOutPin(int col, int bit, QString label)
{
    auto *text = new QLabel(label, this);
    m_ui->asyncOutGrid->addWidget(text, 0, col + 2, Qt::AlignHCenter);
    auto *led = new QLedIndicator(this, ledSize);
    led->setObjectName(QStringLiteral("asyncOutLed%1").arg(bit));
    m_ui->asyncOutGrid->addWidget(led, 1, col + 2);
    connect(led, &QAbstractButton::toggled, this, &KestoAsyncIoDialog::asyncOutPinChanged);
    m_outPins.append({bit, led});
}

void KestoAsyncIoDialog::addInPin(int col, int bit, QString label)
{
    auto *text = new QLabel(label, this);
    // Inputs use grid rows 3 and 4, outputs rows 0 and 1; the same column offset of 2 keeps them
    // aligned.
    m_ui->asyncOutGrid->addWidget(text, 3, col + 2, Qt::AlignHCenter);
    auto *led = new QLedIndicator(this, ledSize);
    led->setObjectName(QStringLiteral("asyncInLed%1").arg(bit));
    // Disabled so that a click cannot change it: it shows what asyncIn last read.
    led->setEnabled(false);
    m_ui->asyncOutGrid->addWidget(led, 4, col + 2);
    m_inPins.append({bit, led});
}

// Asked once per channel, when its row is built; the row keeps that answer for as long as the
// dialog is open.
bool KestoAsyncIoDialog::dacUsable(int ch) const
{
    Tavrix::DevOutSync *sync = m_dev->devOutSync();
    if (!sync || !sync->outSyncGenRunning())
        return true;
    // A channel the configuration leaves out is free while the others generate,
    // provided the module sets its DACs up one by one.
    const Tavrix::DeviceTypeInfo *type = m_dev->devTypeInfo();
    const Tavrix::DevOutInfo *out = type ? type->out() : nullptr;
    const Tavrix::DevOutSyncConfig *cfg = sync->outSyncConfigMutable();
    return out && out->outDacSyncModeCfgPerCh() && cfg && !cfg->outSyncDacChParams(ch).enabled;
}

void KestoAsyncIoDialog::addDac(int ch)
{
    const bool usable = dacUsable(ch);
    const Tavrix::DevOutInfo *out = m_dev->devTypeInfo()->out();

    const int row = m_dacs.size();
    auto *btn = new QPushButton(tr("Output to DAC%1").arg(ch + 1), this);
    btn->setObjectName(QStringLiteral("asyncDacBtn%1").arg(ch));
    auto *box = new QDoubleSpinBox(this);
    box->setObjectName(QStringLiteral("asyncDacVal%1").arg(ch));
    if (const Tavrix::Unit *unit = out->outDacUnit(ch))
        box->setSuffix(QStringLiteral(" ") + unit->name());
    box->setDecimals(3);
    box->setRange(out->outDacMinVal(ch), out->outDacMaxVal(ch));
    btn->setEnabled(usable);
    box->setEnabled(usable);
    m_ui->asyncDacLout->addWidget(btn, row, 0);
    m_ui->asyncDacLout->addWidget(box, row, 1);

    m_dacs.append({ch, btn, box});
    if (usable)
        connect(btn, &QPushButton::clicked, this, &KestoAsyncIoDialog::asyncOutDacPressed);

    QSettings set;
    set.beginGroup(settingsGroup);
    // The range and decimals must be set first: a new spin box accepts only 0 to 99.99 and would
    // cut a stored -2.5 to 0. With the channel's own range in place, an out-of-range stored value
    // is brought to the nearest limit.
    box->setValue(set.value(dacValKey.arg(ch), 0.0).toDouble());
    set.endGroup();
}

void KestoAsyncIoDialog::updateOutIndicators(unsigned int val)
{
    // setChecked emits toggled for each LED that changes. The flag keeps asyncOutPinChanged from
    // rebuilding the value while only some LEDs have their new state.
    m_updating = true;
    m_outVal = val;
    for (const AsyncPinState &pin : qAsConst(m_outPins))
        pin.led->setChecked(val & (1u << pin.bit));
    m_ui->asyncOutHexVal->setValue(int(val));
    m_updating = false;
}

void KestoAsyncIoDialog::asyncOutHexChanged()
{
    if (!m_updating)
        updateOutIndicators(unsigned(m_ui->asyncOutHexVal->value()));
}

void KestoAsyncIoDialog::asyncOutPinChanged()
{
    if (m_updating)
        return;
    // Rebuilds the whole word instead of flipping one bit: with the LEDs of bits 0 and 4 lit, it
    // becomes 1 | 16 = 17, or 0x11.
    unsigned val = 0;
    for (const AsyncPinState &pin : qAsConst(m_outPins)) {
        if (pin.led->isChecked())
            val |= 1u << pin.bit;
    }
    updateOutIndicators(val);
}

void KestoAsyncIoDialog::showError(const QString &caption, const QString &what, const Tavrix::Error &err)
{
    QMessageBox::critical(this, caption,
                          m_dev->devStr() + QStringLiteral(": ") + what +
                              QStringLiteral(" (%1): %2").arg(err.code()).arg(err.msg()));
}

void KestoAsyncIoDialog::asyncOut()
{
    Tavrix::DevOutAsyncDig *dig = m_dev->devOutAsyncDig();
    // Sends the word last taken over from the LEDs or the box; a number being typed gets into
    // m_outVal only when its editing finishes.
    const Tavrix::Error err = dig->outAsyncDigAll(m_outVal, 0);
    if (!err.isSuccess())
        showError(tr("Write digital outputs"), QStringLiteral("Write digital outputs error"), err);
}

void KestoAsyncIoDialog::asyncIn()
{
    unsigned value = 0;
    const Tavrix::Error err = m_dev->devInAsyncDig()->inAsyncDig(&value);
    // After a failed read the LEDs and the text keep the previous reading.
    if (!err.isSuccess()) {
        showError(tr("Read digital inputs"), QStringLiteral("Read digital inputs error"), err);
        return;
    }
    for (const AsyncPinState &pin : qAsConst(m_inPins))
        pin.led->setChecked(value & (1u << pin.bit));
    // Five hexadecimal digits hold 20 bits, enough for the 18 input lines: DI_SYN2 and DI 1 alone
    // give 0x20001.
    m_ui->asyncInHexEdit->setText(QStringLiteral("0x%1").arg(value, 5, 16, QLatin1Char('0')));
}

void KestoAsyncIoDialog::asyncOutDacPressed()
{
    for (const AsyncDacState &dac : qAsConst(m_dacs)) {
        // All DAC buttons share this slot, and sender() tells which row was pressed, so it works
        // only when called through a signal.
        if (dac.btn != sender())
            continue;
        const Tavrix::Error err = m_dev->devOutAsyncDac()->outAsyncDac(dac.ch, dac.box->value());
        if (!err.isSuccess())
            showError(tr("Write DAC value"), QStringLiteral("Write DAC value error"), err);
        return;
    }
}
