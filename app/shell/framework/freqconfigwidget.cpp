/*
 * Edits a frequency through a spin box scaled by the chosen unit's multiplier. The members hold
 * unscaled numbers: writing to the spin box divides by the multiplier, and onValueChanged
 * multiplies the user's input back. Updates made by code run under a signal blocker, so they do
 * not come back through onValueChanged as user edits.
 */
#include "shell/framework/freqconfigwidget.h"

#include "core/units.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSettings>
#include <QSignalBlocker>

namespace {
const QString unitKey = QStringLiteral("UnitMultCoef");
}

FreqConfigWidget::FreqConfigWidget(QWidget *parent)
    : QWidget(parent), m_spin(new QDoubleSpinBox(this)), m_unit(new QComboBox(this))
{
    m_spin->setDecimals(3);
    // With tracking off, typing reports one value when editing ends instead of one for each digit.
    m_spin->setKeyboardTracking(false);
    m_unit->setMaximumWidth(100);
    for (const Tavrix::Unit *unit : {Tavrix::Units::Hz(), Tavrix::Units::KHz(), Tavrix::Units::MHz()})
        m_unit->addItem(unit->name(), static_cast<int>(unit->multipler()));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spin);
    layout->addWidget(m_unit);

    connect(m_unit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FreqConfigWidget::onUnitChanged);
    connect(m_spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &FreqConfigWidget::onValueChanged);
    // A user edit emits valueChangedFromUi, which this link repeats as valueChanged; setValue
    // emits valueChanged directly.
    connect(this, &FreqConfigWidget::valueChangedFromUi, this, &FreqConfigWidget::valueChanged);
    // The first addItem selected index 0 before the signals were connected, so limits and value
    // are applied here by hand.
    onUnitChanged(0);
}

int FreqConfigWidget::unitMultCoef() const
{
    return m_unit->currentData().toInt();
}

void FreqConfigWidget::setValue(double val)
{
    // Ends the exchange when two editors are wired to each other's setValue.
    if (val == m_value)
        return;
    m_value = val;
    {
        const QSignalBlocker blocker(m_spin);
        m_spin->setValue(val / unitMultCoef());
    }
    emit valueChanged(val);
}

void FreqConfigWidget::onValueChanged(double val)
{
    const double v = val * unitMultCoef();
    if (v == m_value)
        return;
    m_value = v;
    emit valueChangedFromUi(v);
}

void FreqConfigWidget::onUnitChanged(int)
{
    const double mult = unitMultCoef();
    // Without the blocker, the number rounded to three decimals would be written back. With a
    // multiplier of 1000000, 1234 shows as 0.001 while m_value stays 1234.
    const QSignalBlocker blocker(m_spin);
    m_spin->setMaximum(m_max / mult);
    m_spin->setMinimum(m_min / mult);
    m_spin->setValue(m_value / mult);
    emit unitChanged(static_cast<int>(mult));
}

void FreqConfigWidget::setMaximum(double max)
{
    m_max = max;
    const QSignalBlocker blocker(m_spin);
    m_spin->setMaximum(max / unitMultCoef());
}

void FreqConfigWidget::setMinimum(double min)
{
    m_min = min;
    const QSignalBlocker blocker(m_spin);
    m_spin->setMinimum(min / unitMultCoef());
}

void FreqConfigWidget::setUnitMultCoef(int mult)
{
    const int idx = m_unit->findData(mult);
    // findData gives -1 for a multiplier not in the list; the current unit then stays.
    if (idx >= 0)
        m_unit->setCurrentIndex(idx);
}

void FreqConfigWidget::setUnitReadOnly(bool readOnly)
{
    m_unit->setDisabled(readOnly);
}

void FreqConfigWidget::setReadOnly(bool readOnly)
{
    m_spin->setReadOnly(readOnly);
    setUnitReadOnly(readOnly);
}

void FreqConfigWidget::saveUnitSettings(QSettings &set, const QString &group) const
{
    set.beginGroup(group);
    set.setValue(unitKey, unitMultCoef());
    set.endGroup();
}

void FreqConfigWidget::loadUnitSettings(QSettings &set, const QString &group)
{
    set.beginGroup(group);
    bool ok = false;
    // A missing key reads as 1; an entry that is not a number clears ok and leaves the unit alone.
    const int mult = set.value(unitKey, 1).toInt(&ok);
    set.endGroup();
    if (ok)
        setUnitMultCoef(mult);
}

void FreqConfigWidget::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
    // Return must not reach the default button of the surrounding dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}
