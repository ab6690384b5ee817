/*
 * Checks the conversion of loosely typed settings values to int, double and bool. Each table row
 * gives an input, the target kind, whether conversion should succeed and the expected result. One
 * test function picks the converter by kind and tries both forms: the one that reports success and
 * writes through a pointer, and the one that returns a fallback.
 */
#include "device/settingsvalue.h"

#include <QLocale>
#include <QtTest>

#include <limits>

using namespace Tavrix;

class TstDeviceSettingsValue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void conversions_data();
    void conversions();
};

// The rows fix a strict rule: a value converts only if nothing is lost or guessed. 3.0 becomes the
// int 3 but 3.5 fails; 3000000000 fits an unsigned int yet exceeds the int maximum of 2147483647;
// 1e400 is beyond the double range. A bool is not taken as an int, nor the double 1.0 as a bool.
void TstDeviceSettingsValue::conversions_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("expected");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // newRow() returns a reference, which an auto return type would turn into a copy. Returning
    // the address lets the values be streamed into the real row.
    auto row = [](const char *name) { return &QTest::newRow(name); };
    *row("int text") << QVariant("42") << "int" << true << QVariant(42);
    *row("int text spaces") << QVariant(" -7 ") << "int" << true << QVariant(-7);
    *row("int from int") << QVariant(5) << "int" << true << QVariant(5);
    *row("int from integral double") << QVariant(3.0) << "int" << true << QVariant(3);
    *row("int from fraction") << QVariant(3.5) << "int" << false << QVariant();
    *row("int fraction text") << QVariant("3.5") << "int" << false << QVariant();
    *row("int too big") << QVariant(qlonglong(1) << 40) << "int" << false << QVariant();
    *row("int too big unsigned") << QVariant(qulonglong(3000000000u)) << "int" << false << QVariant();
    *row("int text too big") << QVariant("3000000000") << "int" << false << QVariant();
    *row("int nan") << QVariant(nan) << "int" << false << QVariant();
    *row("int garbage") << QVariant("seven") << "int" << false << QVariant();
    *row("int bool") << QVariant(true) << "int" << false << QVariant();
    *row("int list") << QVariant(QStringList{"1", "2"}) << "int" << false << QVariant();
    *row("int missing") << QVariant() << "int" << false << QVariant();
    *row("double text") << QVariant("2e+06") << "double" << true << QVariant(2e6);
    *row("double int") << QVariant(12) << "double" << true << QVariant(12.0);
    *row("double nan text") << QVariant("nan") << "double" << false << QVariant();
    *row("double inf") << QVariant(inf) << "double" << false << QVariant();
    *row("double overflow text") << QVariant("1e400") << "double" << false << QVariant();
    *row("double comma") << QVariant("1,5") << "double" << false << QVariant();
    *row("double empty") << QVariant("") << "double" << false << QVariant();
    *row("bool true text") << QVariant("TRUE") << "bool" << true << QVariant(true);
    *row("bool false text") << QVariant("false") << "bool" << true << QVariant(false);
    *row("bool 1") << QVariant("1") << "bool" << true << QVariant(true);
    *row("bool 0") << QVariant(0) << "bool" << true << QVariant(false);
    *row("bool native") << QVariant(true) << "bool" << true << QVariant(true);
    *row("bool garbage") << QVariant("yes") << "bool" << false << QVariant();
    *row("bool 2 text") << QVariant("2") << "bool" << false << QVariant();
    *row("bool double") << QVariant(1.0) << "bool" << false << QVariant();
}

void TstDeviceSettingsValue::conversions()
{
    QFETCH(QVariant, value);
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    QFETCH(QVariant, expected);

    if (kind == QLatin1String("int")) {
        // No row expects -99, so finding it afterwards shows that a failed conversion left the
        // output untouched.
        int out = -99;
        QCOMPARE(SettingsValue::toInt(value, &out), ok);
        QCOMPARE(out, ok ? expected.toInt() : -99);
        QCOMPARE(SettingsValue::intOr(value, -99), ok ? expected.toInt() : -99);
    } else if (kind == QLatin1String("double")) {
        double out = -99;
        QCOMPARE(SettingsValue::toDouble(value, &out), ok);
        QCOMPARE(out, ok ? expected.toDouble() : -99.0);
        QCOMPARE(SettingsValue::doubleOr(value, -99), ok ? expected.toDouble() : -99.0);
    } else {
        // A result of false looks the same here as an untouched output. The boolOr() check below
        // separates them: its fallback is true, so only a real conversion of "false" or 0 gives
        // false.
        bool out = false;
        QCOMPARE(SettingsValue::toBool(value, &out), ok);
        QCOMPARE(out, ok && expected.toBool());
        QCOMPARE(SettingsValue::boolOr(value, true), ok ? expected.toBool() : true);
    }
}

QTEST_GUILESS_MAIN(TstDeviceSettingsValue)
#include "tst_device_settingsvalue.moc"
