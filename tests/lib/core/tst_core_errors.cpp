/*
 * Checks the error values and the measurement units of the core library. Errors are compared by
 * code and type while the message is only for display, and several tests pin the consequences of
 * that. Units are reached through accessor functions that return shared objects, each with a
 * multiplier to its base unit, and conversion is built on those multipliers. The texts of both are
 * looked up again on request, which the last test shows by installing a translator and removing
 * it.
 */
#include "core/error.h"
#include "core/stderrors.h"
#include "core/units.h"
#include "faketranslator.h"

#include <QCoreApplication>
#include <QtTest>

using namespace Tavrix;

using UnitAccessor = const Unit *(*)();
// Qt Test keeps table cells by metatype, so the function pointer type has to be declared before it
// can serve as a column.
Q_DECLARE_METATYPE(UnitAccessor)

class TestCoreErrors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // A default error has an empty message and Success() says "Ok", yet they are equal because
    // only code 0 and type 0 count.
    void successAndDefault()
    {
        const Error def;
        QCOMPARE(def.code(), 0);
        QCOMPARE(def.type(), 0);
        QVERIFY(def.msg().isEmpty());
        QVERIFY(def.isSuccess());
        QVERIFY(def == Error::Success());
        QCOMPARE(Error::Success().msg(), QStringLiteral("Ok"));
        QVERIFY(Tavrix::Success() == Error::Success());
    }

    void equalityIgnoresMessage()
    {
        QVERIFY(Error(-3, "one") == Error(-3, "two"));
        QVERIFY(Error(-3, "one") != Error(-4, "one"));
        QVERIFY(Error(-3, "one", ErrorTypeStd) != Error(-3, "one", ErrorTypeModuleApi));
        // Code 0 of the module API is not a success: the type differs.
        QVERIFY(!Error(0, "x", ErrorTypeModuleApi).isSuccess());
        QVERIFY(Error(0, "x", ErrorTypeModuleApi) != Error::Success());
        // The numeric values are pinned as well, so renumbering the enumeration fails here.
        QCOMPARE(int(Error::ErrorTypeModuleApi), 4);
        QCOMPARE(int(Error::ErrorTypeStd), 0);
    }

    void stdErrors_data()
    {
        QTest::addColumn<Error>("err");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg");
        QTest::newRow("DataSendInProgress") << StdErrors::DataSendInProgress() << -2
                                            << "Data sending in progress. No free space for new data";
        QTest::newRow("OutGenRunning")
            << StdErrors::OutGenRunning() << -7 << "Output generation already running";
        // Shares code -7 with OutGenRunning; only the message tells the two apart.
        QTest::newRow("OutSigTooManyPoints")
            << StdErrors::OutSigTooManyPoints() << -7 << "Output signal requires too many points";
        QTest::newRow("InvalidConfigType")
            << StdErrors::InvalidConfigType() << -8 << "Invalid configuration type";
        QTest::newRow("UnsupOutSyncGenMode")
            << StdErrors::UnsupOutSyncGenMode() << -10 << "Unsupported synchronous output generation mode";
    }

    void stdErrors()
    {
        QFETCH(Error, err);
        QFETCH(int, code);
        QFETCH(QString, msg);
        QCOMPARE(err.code(), code);
        QCOMPARE(err.msg(), msg);
        QCOMPARE(err.type(), int(ErrorTypeStd));
        QVERIFY(!err.isSuccess());
    }

    void stdErrorsCompareByCodeAndType()
    {
        // Both have code -7 and the standard type, so == cannot distinguish them. Code that must
        // know which one occurred cannot rely on the comparison.
        QVERIFY(StdErrors::OutGenRunning() == StdErrors::OutSigTooManyPoints());
        // Here the codes agree and the types differ, which is enough to make them unequal.
        QVERIFY(StdErrors::DataSendInProgress() != Error(-2, "busy", ErrorTypeModuleApi));
        QVERIFY(StdErrors::DataSendInProgress() == Error(-2, QString(), ErrorTypeStd));
    }

    void errorCrossesQueuedSignals()
    {
        // A queued connection copies its arguments by registered type name, so the name including
        // the namespace must be known at run time.
        qRegisterMetaType<Error>("Tavrix::Error");
        QVERIFY(QMetaType::type("Tavrix::Error") != QMetaType::UnknownType);
        const QVariant v = QVariant::fromValue(Error(7, "seven", ErrorTypeModuleApi));
        // The trip through QVariant must keep all three parts. Comparing with == would not notice
        // a lost message, so each is checked alone.
        const Error back = v.value<Error>();
        QCOMPARE(back.code(), 7);
        QCOMPARE(back.msg(), QStringLiteral("seven"));
        QCOMPARE(back.type(), 4);
    }

    void units_data()
    {
        QTest::addColumn<UnitAccessor>("unit");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<double>("mult");
        // The base is given as an accessor too, so the test can compare the addresses of the unit
        // objects.
        QTest::addColumn<UnitAccessor>("base");
        auto row = [](const char *tag, UnitAccessor u, int code, const QString &sym, double mult,
                      UnitAccessor base) { QTest::newRow(tag) << u << code << sym << mult << base; };
        row("V", &Units::V, 100, "V", 1, &Units::V);
        row("mV", &Units::mV, 101, "mV", 0.001, &Units::V);
        // The micro sign is written as a UTF-16 escape, so it does not depend on the encoding the
        // compiler assumes for the source.
        row("uV", &Units::uV, 102, QString::fromUtf16(u"\u00B5V"), 1e-6, &Units::V);
        row("A", &Units::A, 200, "A", 1, &Units::A);
        row("mA", &Units::mA, 201, "mA", 0.001, &Units::A);
        row("uA", &Units::uA, 202, QString::fromUtf16(u"\u00B5A"), 1e-6, &Units::A);
        row("m", &Units::m, 300, "m", 1, &Units::m);
        row("mm", &Units::mm, 301, "mm", 0.001, &Units::m);
        row("um", &Units::um, 302, QString::fromUtf16(u"\u00B5m"), 1e-6, &Units::m);
        row("Hz", &Units::Hz, 400, "Hz", 1, &Units::Hz);
        row("KHz", &Units::KHz, 401, "KHz", 1000, &Units::Hz);
        row("MHz", &Units::MHz, 402, "MHz", 1e6, &Units::Hz);
        // One revolution per minute is 1/60 of a hertz, which puts rpm in the same family as Hz.
        row("rpm", &Units::rpm, 410, "rpm", 1.0 / 60, &Units::Hz);
        row("ohm", &Units::ohm, 500, QString::fromUtf16(u"\u03A9"), 1, &Units::ohm);
        row("degreeC", &Units::degreeC, 600, QString::fromUtf16(u"\u00B0C"), 1, &Units::degreeC);
        row("degree", &Units::degree, 700, QString::fromUtf16(u"\u00B0"), 1, &Units::degree);
        row("sec", &Units::sec, 800, "s", 1, &Units::sec);
        row("msec", &Units::msec, 801, "ms", 0.001, &Units::sec);
        row("usec", &Units::usec, 802, QString::fromUtf16(u"\u00B5s"), 1e-6, &Units::sec);
        row("m_s", &Units::m_s, 900, "m/s", 1, &Units::m_s);
        row("mm_s", &Units::mm_s, 901, "mm/s", 0.001, &Units::m_s);
        row("m_s2", &Units::m_s2, 1000, QString::fromUtf16(u"m/s\u00B2"), 1, &Units::m_s2);
        row("g", &Units::g, 1010, "g", 9.80665, &Units::m_s2);
        row("bit", &Units::bit, 1100, "bit", 1, &Units::bit);
        row("Kbit", &Units::Kbit, 1101, "Kbit", 1000, &Units::bit);
        row("Mbit", &Units::Mbit, 1102, "Mbit", 1e6, &Units::bit);
        // The base is the bit, so a byte counts 8. The prefixes are decimal: a Kbyte is 8 * 1000 =
        // 8000 bits, not 8192.
        row("byte", &Units::byte, 1130, "byte", 8, &Units::bit);
        row("Kbyte", &Units::Kbyte, 1131, "Kbyte", 8000, &Units::bit);
        row("Mbyte", &Units::Mbyte, 1132, "Mbyte", 8e6, &Units::bit);
        row("percentage", &Units::percentage, 1200, "%", 1, &Units::percentage);
    }

    void units()
    {
        QFETCH(UnitAccessor, unit);
        QFETCH(int, code);
        QFETCH(QString, symbol);
        QFETCH(double, mult);
        QFETCH(UnitAccessor, base);
        const Unit *u = unit();
        QVERIFY(u);
        // A second call must return the same object, since the base unit below is compared by
        // address.
        QCOMPARE(unit(), u);
        QCOMPARE(u->code(), code);
        QCOMPARE(u->name(), symbol);
        QCOMPARE(u->multipler(), mult);
        QCOMPARE(u->baseUnit(), base());
        // Each base has the multiplier 1, so multiplying by a unit's own multiplier goes straight
        // to the base without further steps.
        QCOMPARE(u->baseUnit()->multipler(), 1.0);
    }

    void unitCodesAreUnique()
    {
        // The list is kept by hand: a new unit has to be added here, and the expected count raised
        // with it.
        const QList<const Unit *> all = {
            Units::V(),      Units::mV(),   Units::uV(),    Units::A(),     Units::mA(),
            Units::uA(),     Units::m(),    Units::mm(),    Units::um(),    Units::Hz(),
            Units::KHz(),    Units::MHz(),  Units::rpm(),   Units::ohm(),   Units::degreeC(),
            Units::degree(), Units::sec(),  Units::msec(),  Units::usec(),  Units::m_s(),
            Units::mm_s(),   Units::m_s2(), Units::g(),     Units::bit(),   Units::Kbit(),
            Units::Mbit(),   Units::byte(), Units::Kbyte(), Units::Mbyte(), Units::percentage()};
        QSet<int> codes;
        for (const Unit *u : all)
            codes.insert(u->code());
        // A set drops duplicates, so two units sharing a code would leave fewer than 30 entries.
        QCOMPARE(codes.size(), 30);
    }

    void unitConversion()
    {
        // value * a.multipler / b.multipler
        const double khzInMhz = 2500 * Units::KHz()->multipler() / Units::MHz()->multipler();
        // 2500 * 1000 / 1000000 = 2.5.
        QCOMPARE(khzInMhz, 2.5);
        const double rpmInHz = 120 * Units::rpm()->multipler() / Units::Hz()->multipler();
        // 120 * (1/60) / 1 = 2. QCOMPARE allows a tiny relative difference between doubles, so the
        // rounding of 1/60 does no harm.
        QCOMPARE(rpmInHz, 2.0);
    }

    void unitNameFollowsLanguage()
    {
        FakeTranslator tr;
        tr.add("Tavrix::Units", "Hz", QString::fromUtf8("Гц"));
        // The fake translator matches raw bytes, so the key must be the UTF-8 form of the micro
        // sign, C2 B5, followed by V. The escape ends there because V is not a hex digit.
        tr.add("Tavrix::Units", "\xC2\xB5V", QString::fromUtf8("мкВ"));
        // The context differs from the others: "Ok" is looked up under QObject, and a key under
        // another context would not be found.
        tr.add("QObject", "Ok", QString::fromUtf8("Успешно"));
        tr.add("Tavrix::StdErrors", "Invalid configuration type", QString::fromUtf8("Неверный тип"));
        QCoreApplication::installTranslator(&tr);
        QCOMPARE(Units::Hz()->name(), QString::fromUtf8("Гц"));
        QCOMPARE(Units::uV()->name(), QString::fromUtf8("мкВ"));
        QCOMPARE(Error::Success().msg(), QString::fromUtf8("Успешно"));
        QCOMPARE(StdErrors::InvalidConfigType().msg(), QString::fromUtf8("Неверный тип"));
        QCoreApplication::removeTranslator(&tr);
        // The name returns to the source text at once, so it is translated at each call and not
        // stored in the unit.
        QCOMPARE(Units::Hz()->name(), QStringLiteral("Hz"));
    }
};

QTEST_GUILESS_MAIN(TestCoreErrors)
#include "tst_core_errors.moc"
