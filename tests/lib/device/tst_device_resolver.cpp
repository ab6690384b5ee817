/*
 * Checks how devices are filtered, first by DeviceNameValidator alone and then through the list
 * overloads of DevicesResolver. A stub resolver supplies a fixed device list, and the inherited
 * overloads narrow it by type name or by a validator. The expected lists also pin down that the
 * original order is kept.
 */
#include "support/fakedevices.h"

#include "device/devicenamevalidator.h"
#include "device/devicesresolver.h"

#include <QLocale>
#include <QtTest>

using namespace Tavrix;

namespace {

// A device of a second type, so that name filters have something to turn down. The type info is
// static because each instance passes its address on, and it has to outlive them all.
class OtherDevice : public Fake::Device
{
public:
    OtherDevice() { setDevicInfo(new Fake::Info(&s_type, QStringLiteral("O"))); }
    static inline Fake::TypeInfo s_type{QStringLiteral("Other-1"), false, QStringLiteral("Other")};
};

class Resolver : public DevicesResolver
{
public:
    using DevicesResolver::getDevList;
    // Overriding one getDevList() hides the inherited overloads of that name; the using
    // declaration above keeps the filtering ones callable.
    QList<QSharedPointer<Device>> getDevList() override
    {
        ++calls;
        return devices;
    }
    QList<QSharedPointer<Device>> devices;
    int calls = 0;
};

class OddSerials : public DeviceValidator
{
public:
    // A serial that is not a number converts to 0 and is rejected like an even one.
    bool deviceValid(const Device *dev) const override { return dev && dev->serial().toInt() % 2; }
};

} // namespace

class TstDeviceResolver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void nameValidator_data();
    void nameValidator();
    void filteredLists();
};

void TstDeviceResolver::nameValidator_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("testo");
    QTest::addColumn<bool>("other");
    QTest::newRow("empty list accepts all") << QStringList() << true << true;
    QTest::newRow("one name") << QStringList{QStringLiteral("Testo")} << true << false;
    QTest::newRow("case matters") << QStringList{QStringLiteral("testo")} << false << false;
    QTest::newRow("variant name is not the type") << QStringList{QStringLiteral("Testo-A")} << false << false;
    QTest::newRow("both") << QStringList{QStringLiteral("Other"), QStringLiteral("Testo")} << true << true;
}

void TstDeviceResolver::nameValidator()
{
    QFETCH(QStringList, names);
    QFETCH(bool, testo);
    QFETCH(bool, other);
    const DeviceNameValidator validator(names);
    Fake::Device t;
    OtherDevice o;
    QCOMPARE(validator.deviceValid(&t), testo);
    QCOMPARE(validator.deviceValid(&o), other);
    // Null is refused even with an empty name list, which accepts every real device in the table.
    QVERIFY(!validator.deviceValid(nullptr));
}

void TstDeviceResolver::filteredLists()
{
    Resolver r;
    for (int i = 1; i <= 4; ++i)
        r.devices << QSharedPointer<Device>(new Fake::Device(QString::number(i)));
    // The list is now 1, 2, Other, 3, 4, so the odd serials sit at indexes 0 and 3.
    r.devices.insert(2, QSharedPointer<Device>(new OtherDevice));

    QCOMPARE(r.getDevList(QStringList()), r.devices);
    QCOMPARE(r.getDevList(QStringList{QStringLiteral("Other")}), QList<QSharedPointer<Device>>{r.devices.at(2)});
    QCOMPARE(r.getDevList(QStringList{QStringLiteral("Testo")}).size(), 4);

    OddSerials odd;
    const QList<QSharedPointer<Device>> odds = r.getDevList(&odd);
    QCOMPARE(odds, (QList<QSharedPointer<Device>>{r.devices.at(0), r.devices.at(3)}));
    // The cast selects the validator overload; a null validator means no filtering.
    QCOMPARE(r.getDevList(static_cast<const DeviceValidator *>(nullptr)), r.devices);
}

QTEST_GUILESS_MAIN(TstDeviceResolver)
#include "tst_device_resolver.moc"
