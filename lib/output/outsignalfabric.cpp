/*
 * Maps analog signals to settings keys and back, and to display text. saveSignal() writes the type
 * name and then the keys of the concrete class; createDacSignal() reads the type name first and
 * uses it to choose which of those keys to read, so the two must change together. Both enter the
 * group through GroupScope, which puts the settings object back where the caller had it. Stored
 * values that do not fit are replaced or clipped on reading, not reported as errors.
 */
#include "output/outsignalfabric.h"

#include "core/units.h"
#include "device/settingsvalue.h"
#include "output/dacsignalconst.h"
#include "output/dacsignalpulse.h"
#include "output/dacsignalramp.h"
#include "output/dacsignalsin.h"
#include "output/digsignalpulse.h"

#include <QSettings>

#include <cmath>

namespace Tavrix {

namespace {

constexpr double Pi = 3.14159265358979323846;

// saveSignal() stores typeName() and createDacSignal() compares it with these strings, so a signal
// comes back only if its class reports exactly one of them. Changing a string makes settings
// already stored under it unreadable.
const QString TypeSin = QStringLiteral("DacSignalSin");
const QString TypeConst = QStringLiteral("DacSignalConst");
const QString TypePulse = QStringLiteral("DacSignalPulse");
const QString TypeRamp = QStringLiteral("DacSignalRamp");

// Enters group for the lifetime of the object unless it is empty.
class GroupScope
{
public:
    GroupScope(QSettings &set, const QString &group) : m_set(set), m_entered(!group.isEmpty())
    {
        if (m_entered)
            m_set.beginGroup(group);
    }
    // Runs on every return path, which createDacSignal() relies on with its return in each branch.
    // Without it, later keys would land inside the signal's group.
    ~GroupScope()
    {
        if (m_entered)
            m_set.endGroup();
    }
    // A copy would call endGroup() a second time for one beginGroup().
    GroupScope(const GroupScope &) = delete;
    GroupScope &operator=(const GroupScope &) = delete;

private:
    QSettings &m_set;
    bool m_entered;
};

// Frequencies below zero or not finite are not a frequency the user could have set.
double readFrequency(const QSettings &set, const QString &key)
{
    const double f = SettingsValue::doubleOr(set.value(key), 1000.0);
    // Zero is kept as a valid frequency; NaN fails the comparison just as a negative value does
    // and becomes 1000.
    return f >= 0.0 ? f : 1000.0;
}

QString num(double v)
{
    // Six significant digits, with an exponent for large or tiny values: 0.5 stays 0.5, while
    // 1234567 becomes 1.23457e+06.
    return QString::number(v, 'g', 6);
}

} // namespace

OutSignalFabric *OutSignalFabric::instance()
{
    // Built on the first call, with initialisation that C++11 makes thread-safe. Callers must not
    // delete the returned pointer.
    static OutSignalFabric fabric;
    return &fabric;
}

QSharedPointer<DacSignal> OutSignalFabric::createDacSignal(QSettings &set, const QString &group) const
{
    GroupScope scope(set, group);
    // A missing key yields an empty string, which matches no type and so leads to the empty
    // pointer at the end.
    const QString type = set.value(QStringLiteral("type")).toString();
    if (type == TypeSin) {
        // Only the sine takes strictPoints from the store; the other constructors called here have
        // no argument for it.
        return QSharedPointer<DacSignalSin>::create(
            SettingsValue::doubleOr(set.value(QStringLiteral("amplitude")), 0.0),
            SettingsValue::doubleOr(set.value(QStringLiteral("offset")), 0.0),
            readFrequency(set, QStringLiteral("frequency")),
            SettingsValue::doubleOr(set.value(QStringLiteral("phase")), 0.0),
            SettingsValue::boolOr(set.value(QStringLiteral("strictPoints")), false));
    }
    if (type == TypeConst)
        return QSharedPointer<DacSignalConst>::create(
            SettingsValue::doubleOr(set.value(QStringLiteral("amplitude")), 0.0));
    if (type == TypePulse) {
        // The duty cycle is a fraction, not a percentage, and is clipped to 0..1 below: a stored
        // 1.3 becomes 1.0.
        const double duty = SettingsValue::doubleOr(set.value(QStringLiteral("dutyCycle")), 0.5);
        return QSharedPointer<DacSignalPulse>::create(
            SettingsValue::doubleOr(set.value(QStringLiteral("amp_pulse")), 0.0),
            SettingsValue::doubleOr(set.value(QStringLiteral("amp_pause")), 0.0),
            readFrequency(set, QStringLiteral("frequency")), qBound(0.0, duty, 1.0));
    }
    if (type == TypeRamp) {
        return QSharedPointer<DacSignalRamp>::create(
            SettingsValue::doubleOr(set.value(QStringLiteral("amp_init")), 0.0),
            SettingsValue::doubleOr(set.value(QStringLiteral("amp_end")), 0.0),
            readFrequency(set, QStringLiteral("frequency")));
    }
    return QSharedPointer<DacSignal>();
}

QSharedPointer<DigSignal> OutSignalFabric::createDigSignal(QSettings &set, const QString &group) const
{
    Q_UNUSED(set)
    Q_UNUSED(group)
    return QSharedPointer<DigSignal>();
}

void OutSignalFabric::saveSignal(const QSharedPointer<OutSignal> &signal, QSettings &set,
                                 const QString &group) const
{
    // A null signal writes nothing, so whatever the group held before stays there.
    if (!signal)
        return;
    GroupScope scope(set, group);
    // Type and strictPoints are written for every signal, digital ones included, which match none
    // of the casts below. Keys of an earlier type are not removed, but createDacSignal() reads
    // only those belonging to the stored type.
    set.setValue(QStringLiteral("type"), signal->typeName());
    set.setValue(QStringLiteral("strictPoints"), signal->strictPoints());
    if (auto sin = signal.dynamicCast<DacSignalSin>()) {
        set.setValue(QStringLiteral("amplitude"), sin->amplitude());
        set.setValue(QStringLiteral("offset"), sin->offset());
        set.setValue(QStringLiteral("frequency"), sin->signalFreq());
        set.setValue(QStringLiteral("phase"), sin->phase());
    } else if (auto cnst = signal.dynamicCast<DacSignalConst>()) {
        // The constant shares the key "amplitude" with the sine; the stored type tells the two
        // apart.
        set.setValue(QStringLiteral("amplitude"), cnst->value());
    } else if (auto pulse = signal.dynamicCast<DacSignalPulse>()) {
        set.setValue(QStringLiteral("amp_pulse"), pulse->ampPulse());
        set.setValue(QStringLiteral("amp_pause"), pulse->ampPause());
        set.setValue(QStringLiteral("frequency"), pulse->signalFreq());
        set.setValue(QStringLiteral("dutyCycle"), pulse->dutyCycle());
    } else if (auto ramp = signal.dynamicCast<DacSignalRamp>()) {
        set.setValue(QStringLiteral("amp_init"), ramp->ampInit());
        set.setValue(QStringLiteral("amp_end"), ramp->ampEnd());
        set.setValue(QStringLiteral("frequency"), ramp->signalFreq());
    }
}

QString OutSignalFabric::createSignalDescription(const QSharedPointer<OutSignal> &signal) const
{
    if (!signal)
        return QString();
    const QString hz = Units::Hz()->name();
    if (auto sin = signal.dynamicCast<DacSignalSin>()) {
        // The phase is held in radians and shown in degrees, so Pi / 2 appears as 90. Passing all
        // texts in one arg() call replaces the markers in a single pass, so a percent sign in an
        // inserted text is not taken for a marker.
        return tr("%1: F = %2 %3, Amp = %4, Offs = %5, Phase = %6%7")
            .arg(tr("Sinus"), num(sin->signalFreq()), hz, num(sin->amplitude()), num(sin->offset()),
                 num(sin->phase() * 180.0 / Pi), Units::degree()->name());
    }
    if (auto cnst = signal.dynamicCast<DacSignalConst>())
        return tr("%1: Value = %2").arg(tr("Const"), num(cnst->value()));
    if (auto pulse = signal.dynamicCast<DacSignalPulse>()) {
        // A duty cycle of 0.25 is shown as 25; the lone percent sign after %4 has no digit and
        // stays as text.
        return tr("%1: F = %2 %3, D = %4 %, Amp Pulse = %5, Amp Pause = %6")
            .arg(tr("Pulse"), num(pulse->signalFreq()), hz, num(pulse->dutyCycle() * 100.0),
                 num(pulse->ampPulse()), num(pulse->ampPause()));
    }
    if (auto ramp = signal.dynamicCast<DacSignalRamp>()) {
        return tr("%1: F = %2 %3, Amp from %4 to %5")
            .arg(tr("Ramp"), num(ramp->signalFreq()), hz, num(ramp->ampInit()), num(ramp->ampEnd()));
    }
    return QString();
}

} // namespace Tavrix
