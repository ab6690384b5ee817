/*
 * Defines every unit as one constant object with a code, a symbol, a factor and a base. The
 * constructors act as the table, each passing its row to FixedUnit, and the accessors in Units
 * create the objects on first use. Two units convert into each other only if they share a base:
 * multiply by the factor of the first and divide by that of the second, so 1500 mV in V is 1500 *
 * 0.001 / 1 = 1.5.
 */
#include "core/units.h"

#include <QCoreApplication>

namespace Tavrix {

// The symbol pointer is stored, not copied, so it must outlive the unit; the constructors below
// pass string literals. The base function is only stored as well: calling it here for a unit that
// is its own base, such as V, would re-enter the initialisation of that unit's static, which is
// undefined behaviour.
FixedUnit::FixedUnit(int code, const char *symbol, double multipler, const Unit *(*base)())
    : m_code(code), m_symbol(symbol), m_multipler(multipler), m_base(base)
{
}

int FixedUnit::code() const
{
    return m_code;
}

QString FixedUnit::name() const
{
    // The context must match the one in the QT_TRANSLATE_NOOP marks below, otherwise no
    // translation is found and the source symbol is returned.
    return QCoreApplication::translate("Tavrix::Units", m_symbol);
}

double FixedUnit::multipler() const
{
    return m_multipler;
}

// Resolved on call: the base may be this very unit, or one whose instance is not made yet.
const Unit *FixedUnit::baseUnit() const
{
    return m_base();
}

// Symbols are UTF-8: micro sign U+00B5, capital omega U+03A9, degree sign U+00B0, superscript two U+00B2.
unit_V::unit_V() : FixedUnit(100, QT_TRANSLATE_NOOP("Tavrix::Units", "V"), 1, &Units::V) {}

// The factor leads from this unit to the base: 250 mV is 250 * 0.001 = 0.25 V.
unit_mV::unit_mV() : FixedUnit(101, QT_TRANSLATE_NOOP("Tavrix::Units", "mV"), 0.001, &Units::V) {}

unit_uV::unit_uV() : FixedUnit(102, QT_TRANSLATE_NOOP("Tavrix::Units", "µV"), 1e-6, &Units::V) {}

unit_A::unit_A() : FixedUnit(200, QT_TRANSLATE_NOOP("Tavrix::Units", "A"), 1, &Units::A) {}

unit_mA::unit_mA() : FixedUnit(201, QT_TRANSLATE_NOOP("Tavrix::Units", "mA"), 0.001, &Units::A) {}

unit_uA::unit_uA() : FixedUnit(202, QT_TRANSLATE_NOOP("Tavrix::Units", "µA"), 1e-6, &Units::A) {}

unit_m::unit_m() : FixedUnit(300, QT_TRANSLATE_NOOP("Tavrix::Units", "m"), 1, &Units::m) {}

unit_mm::unit_mm() : FixedUnit(301, QT_TRANSLATE_NOOP("Tavrix::Units", "mm"), 0.001, &Units::m) {}

unit_um::unit_um() : FixedUnit(302, QT_TRANSLATE_NOOP("Tavrix::Units", "µm"), 1e-6, &Units::m) {}

unit_Hz::unit_Hz() : FixedUnit(400, QT_TRANSLATE_NOOP("Tavrix::Units", "Hz"), 1, &Units::Hz) {}

unit_KHz::unit_KHz() : FixedUnit(401, QT_TRANSLATE_NOOP("Tavrix::Units", "KHz"), 1000, &Units::Hz) {}

unit_MHz::unit_MHz() : FixedUnit(402, QT_TRANSLATE_NOOP("Tavrix::Units", "MHz"), 1000000, &Units::Hz) {}

// 3000 rpm is 3000 / 60 = 50 Hz. The 1.0 keeps the division in floating point; 1 / 60 would be 0.
unit_RPM::unit_RPM() : FixedUnit(410, QT_TRANSLATE_NOOP("Tavrix::Units", "rpm"), 1.0 / 60, &Units::Hz) {}

unit_Ohm::unit_Ohm() : FixedUnit(500, QT_TRANSLATE_NOOP("Tavrix::Units", "Ω"), 1, &Units::ohm) {}

// Units carry a factor but no offset, so a temperature scale with a different zero point could not
// use this one as its base.
unit_degreeC::unit_degreeC() : FixedUnit(600, QT_TRANSLATE_NOOP("Tavrix::Units", "°C"), 1, &Units::degreeC) {}

// A base of its own, so it does not convert to °C despite the shared sign.
unit_degree::unit_degree() : FixedUnit(700, QT_TRANSLATE_NOOP("Tavrix::Units", "°"), 1, &Units::degree) {}

unit_sec::unit_sec() : FixedUnit(800, QT_TRANSLATE_NOOP("Tavrix::Units", "s"), 1, &Units::sec) {}

unit_msec::unit_msec() : FixedUnit(801, QT_TRANSLATE_NOOP("Tavrix::Units", "ms"), 0.001, &Units::sec) {}

unit_usec::unit_usec() : FixedUnit(802, QT_TRANSLATE_NOOP("Tavrix::Units", "µs"), 1e-6, &Units::sec) {}

// Speed has its own base; nothing links it to the units of length and time above.
unit_m_sec::unit_m_sec() : FixedUnit(900, QT_TRANSLATE_NOOP("Tavrix::Units", "m/s"), 1, &Units::m_s) {}

unit_mm_sec::unit_mm_sec() : FixedUnit(901, QT_TRANSLATE_NOOP("Tavrix::Units", "mm/s"), 0.001, &Units::m_s) {}

unit_m_sec2::unit_m_sec2() : FixedUnit(1000, QT_TRANSLATE_NOOP("Tavrix::Units", "m/s²"), 1, &Units::m_s2) {}

// An acceleration, not a mass: 2 g is 2 * 9.80665 = 19.6133 m/s².
unit_g::unit_g() : FixedUnit(1010, QT_TRANSLATE_NOOP("Tavrix::Units", "g"), 9.80665, &Units::m_s2) {}

unit_bit::unit_bit() : FixedUnit(1100, QT_TRANSLATE_NOOP("Tavrix::Units", "bit"), 1, &Units::bit) {}

// The prefixes are decimal: 1 Kbit is 1000 bits, not 1024.
unit_Kbit::unit_Kbit() : FixedUnit(1101, QT_TRANSLATE_NOOP("Tavrix::Units", "Kbit"), 1000, &Units::bit) {}

unit_Mbit::unit_Mbit() : FixedUnit(1102, QT_TRANSLATE_NOOP("Tavrix::Units", "Mbit"), 1000000, &Units::bit) {}

// Bytes use the bit as their base, so they convert to the bit units directly: 3 bytes are 24 bits.
unit_byte::unit_byte() : FixedUnit(1130, QT_TRANSLATE_NOOP("Tavrix::Units", "byte"), 8, &Units::bit) {}

// 8 bits times 1000: 2 Kbyte is 16000 bits, or 16000 / 1000 = 16 Kbit.
unit_Kbyte::unit_Kbyte() : FixedUnit(1131, QT_TRANSLATE_NOOP("Tavrix::Units", "Kbyte"), 8000, &Units::bit) {}

unit_Mbyte::unit_Mbyte() : FixedUnit(1132, QT_TRANSLATE_NOOP("Tavrix::Units", "Mbyte"), 8000000, &Units::bit)
{
}

// Its own base with factor 1, so 50 % stays 50 in base units and does not become 0.5.
unit_Percentage::unit_Percentage()
    : FixedUnit(1200, QT_TRANSLATE_NOOP("Tavrix::Units", "%"), 1, &Units::percentage)
{
}

// The accessors below follow the same pattern. The static is built once, on the first call, even
// if several threads arrive together. Unit classes have trivial destructors, so nothing is torn
// down at exit and the pointer can be kept for the life of the process.
const Unit *Units::V()
{
    static const unit_V s_unit;
    return &s_unit;
}

const Unit *Units::mV()
{
    static const unit_mV s_unit;
    return &s_unit;
}

const Unit *Units::uV()
{
    static const unit_uV s_unit;
    return &s_unit;
}

const Unit *Units::A()
{
    static const unit_A s_unit;
    return &s_unit;
}

const Unit *Units::mA()
{
    static const unit_mA s_unit;
    return &s_unit;
}

const Unit *Units::uA()
{
    static const unit_uA s_unit;
    return &s_unit;
}

const Unit *Units::m()
{
    static const unit_m s_unit;
    return &s_unit;
}

const Unit *Units::mm()
{
    static const unit_mm s_unit;
    return &s_unit;
}

const Unit *Units::um()
{
    static const unit_um s_unit;
    return &s_unit;
}

const Unit *Units::Hz()
{
    static const unit_Hz s_unit;
    return &s_unit;
}

const Unit *Units::KHz()
{
    static const unit_KHz s_unit;
    return &s_unit;
}

const Unit *Units::MHz()
{
    static const unit_MHz s_unit;
    return &s_unit;
}

const Unit *Units::rpm()
{
    static const unit_RPM s_unit;
    return &s_unit;
}

const Unit *Units::ohm()
{
    static const unit_Ohm s_unit;
    return &s_unit;
}

const Unit *Units::degreeC()
{
    static const unit_degreeC s_unit;
    return &s_unit;
}

const Unit *Units::degree()
{
    static const unit_degree s_unit;
    return &s_unit;
}

const Unit *Units::sec()
{
    static const unit_sec s_unit;
    return &s_unit;
}

const Unit *Units::msec()
{
    static const unit_msec s_unit;
    return &s_unit;
}

const Unit *Units::usec()
{
    static const unit_usec s_unit;
    return &s_unit;
}

// The type of the static decides which unit is returned, and accessor and class names differ in
// places, as m_s and unit_m_sec do here.
const Unit *Units::m_s()
{
    static const unit_m_sec s_unit;
    return &s_unit;
}

const Unit *Units::mm_s()
{
    static const unit_mm_sec s_unit;
    return &s_unit;
}

// Also the base of g(), so g()->baseUnit() returns this very pointer.
const Unit *Units::m_s2()
{
    static const unit_m_sec2 s_unit;
    return &s_unit;
}

const Unit *Units::g()
{
    static const unit_g s_unit;
    return &s_unit;
}

const Unit *Units::bit()
{
    static const unit_bit s_unit;
    return &s_unit;
}

const Unit *Units::Kbit()
{
    static const unit_Kbit s_unit;
    return &s_unit;
}

const Unit *Units::Mbit()
{
    static const unit_Mbit s_unit;
    return &s_unit;
}

// byte()->baseUnit() == bit() holds, so comparing base pointers is enough to tell whether two
// units are convertible.
const Unit *Units::byte()
{
    static const unit_byte s_unit;
    return &s_unit;
}

const Unit *Units::Kbyte()
{
    static const unit_Kbyte s_unit;
    return &s_unit;
}

const Unit *Units::Mbyte()
{
    static const unit_Mbyte s_unit;
    return &s_unit;
}

const Unit *Units::percentage()
{
    static const unit_Percentage s_unit;
    return &s_unit;
}

} // namespace Tavrix
