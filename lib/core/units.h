#pragma once

#include <QObject>
#include <QString>

namespace Tavrix {

// A value with a stable code and a translated name.
template <typename T> class EnumNamedValue
{
public:
    virtual T code() const = 0;
    virtual QString name() const = 0;

protected:
    // Never deleted through this interface: instances are immortal singletons.
    ~EnumNamedValue() = default;
};

// A physical unit: a value v in this unit is v * multipler() in baseUnit().
class Unit : public EnumNamedValue<int>
{
public:
    virtual double multipler() const = 0;
    virtual const Unit *baseUnit() const = 0;

protected:
    ~Unit() = default;
};

// Common body of the fixed units below. The symbol is the untranslated source
// text; name() translates it on every call, so a language change shows at once.
class FixedUnit : public Unit
{
public:
    int code() const override;
    QString name() const override;
    double multipler() const override;
    const Unit *baseUnit() const override;

protected:
    FixedUnit(int code, const char *symbol, double multipler, const Unit *(*base)());
    ~FixedUnit() = default;

private:
    int m_code;
    const char *m_symbol;
    double m_multipler;
    const Unit *(*m_base)();
};

// Each unit is a class of its own with exactly one instance, reached through
// Units; only Units can construct it.
#define TAVRIX_UNIT_CLASS(cls)                                                                               \
    class cls final : public FixedUnit                                                                       \
    {                                                                                                        \
        friend class Units;                                                                                  \
        cls();                                                                                               \
    };

TAVRIX_UNIT_CLASS(unit_V)
TAVRIX_UNIT_CLASS(unit_mV)
TAVRIX_UNIT_CLASS(unit_uV)
TAVRIX_UNIT_CLASS(unit_A)
TAVRIX_UNIT_CLASS(unit_mA)
TAVRIX_UNIT_CLASS(unit_uA)
TAVRIX_UNIT_CLASS(unit_m)
TAVRIX_UNIT_CLASS(unit_mm)
TAVRIX_UNIT_CLASS(unit_um)
TAVRIX_UNIT_CLASS(unit_Hz)
TAVRIX_UNIT_CLASS(unit_KHz)
TAVRIX_UNIT_CLASS(unit_MHz)
TAVRIX_UNIT_CLASS(unit_RPM)
TAVRIX_UNIT_CLASS(unit_Ohm)
TAVRIX_UNIT_CLASS(unit_degreeC)
TAVRIX_UNIT_CLASS(unit_degree)
TAVRIX_UNIT_CLASS(unit_sec)
TAVRIX_UNIT_CLASS(unit_msec)
TAVRIX_UNIT_CLASS(unit_usec)
TAVRIX_UNIT_CLASS(unit_m_sec)
TAVRIX_UNIT_CLASS(unit_mm_sec)
TAVRIX_UNIT_CLASS(unit_m_sec2)
TAVRIX_UNIT_CLASS(unit_g)
TAVRIX_UNIT_CLASS(unit_bit)
TAVRIX_UNIT_CLASS(unit_Kbit)
TAVRIX_UNIT_CLASS(unit_Mbit)
TAVRIX_UNIT_CLASS(unit_byte)
TAVRIX_UNIT_CLASS(unit_Kbyte)
TAVRIX_UNIT_CLASS(unit_Mbyte)
TAVRIX_UNIT_CLASS(unit_Percentage)

#undef TAVRIX_UNIT_CLASS

// Registry of the units. Each accessor always returns the same pointer, so units
// compare by pointer or by code. Callable from any thread.
class Units : public QObject
{
    Q_OBJECT

public:
    static const Unit *V();
    static const Unit *mV();
    static const Unit *uV();
    static const Unit *A();
    static const Unit *mA();
    static const Unit *uA();
    static const Unit *m();
    static const Unit *mm();
    static const Unit *um();
    static const Unit *Hz();
    static const Unit *KHz();
    static const Unit *MHz();
    static const Unit *rpm();
    static const Unit *ohm();
    static const Unit *degreeC();
    static const Unit *degree();
    static const Unit *sec();
    static const Unit *msec();
    static const Unit *usec();
    static const Unit *m_s();
    static const Unit *mm_s();
    static const Unit *m_s2();
    static const Unit *g();
    static const Unit *bit();
    static const Unit *Kbit();
    static const Unit *Mbit();
    static const Unit *byte();
    static const Unit *Kbyte();
    static const Unit *Mbyte();
    static const Unit *percentage();
};

} // namespace Tavrix
