/*
 * Checks how a device names itself, logs opening, closing and configuring, takes over or rejects a
 * configuration and stores it through QSettings. It then covers device descriptions and
 * references, where matching rules and ownership matter. The fake device notes the configuration
 * pointers it is given in dev.configured, and a name in dev.failing makes that step fail with code
 * -100, so tests see both the attempts and the outcome. Fake::TypeInfo::s_alive counts live type
 * objects, which reveals leaks and unwanted sharing.
 */
#include "support/fakedevices.h"
#include "support/logspy.h"

#include "device/deviceref.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <QtTest>

using namespace Tavrix;

class TstDeviceBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void identity_data();
    void identity();
    void logReportsNameTheDevice();
    void closeReportsFailure();
    void configureWithoutArgumentReappliesCurrent();
    void configureReplacesConfigOnSuccess();
    void failedConfigureKeepsAndReappliesOld();
    void setDevicInfoTellsConfiguration();
    void noConfigurationLoadSaveTouchNothing();
    void loadConfigAppliesStoredValues();
    void loadConfigFailureKeepsConfig();
    void infoSameDevice_data();
    void infoSameDevice();
    void dynamicTypeOwnedStaticShared();
    void refCheckDevice();
    void refSameDeviceWithParents();
    void refCopyIsDeep();
};

void TstDeviceBase::identity_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("iface");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("devStr");
    QTest::addColumn<QString>("devStrFull");
    QTest::addColumn<QString>("devKey");
    QTest::addColumn<QString>("ifaceName");

    // The location shows up in brackets in the full string but not in the key, which ends in the
    // interface name instead.
    QTest::newRow("usb, serial, location") << "S123" << 1 << "bus 2" << "Testo-A, S123" << "Testo-A, S123 (bus 2)"
                                           << "Testo-A, S123, USB" << "USB";
    QTest::newRow("no serial: no trailing comma") << "" << 3 << "" << "Testo-A" << "Testo-A" << "Testo-A, Ethernet"
                                                  << "Ethernet";
    // QSettings splits keys at a slash, so the device key writes PCI|PCIe while the interface name
    // keeps its slash.
    QTest::newRow("pci slash becomes bar in key") << "7" << 2 << "" << "Testo-A, 7" << "Testo-A, 7"
                                                  << "Testo-A, 7, PCI|PCIe" << "PCI/PCIe";
    QTest::newRow("crate link") << "7" << 4 << "" << "Testo-A, 7" << "Testo-A, 7" << "Testo-A, 7, Hovi" << "Hovi";
    // Interface codes 1 to 4 have names; codes on either side of them fall back to Unknown and
    // still give a complete key.
    QTest::newRow("code 0") << "7" << 0 << "" << "Testo-A, 7" << "Testo-A, 7" << "Testo-A, 7, Unknown" << "Unknown";
    QTest::newRow("code 5") << "7" << 5 << "" << "Testo-A, 7" << "Testo-A, 7" << "Testo-A, 7, Unknown" << "Unknown";
    QTest::newRow("negative code") << "7" << -1 << "" << "Testo-A, 7" << "Testo-A, 7" << "Testo-A, 7, Unknown"
                                   << "Unknown";
}

void TstDeviceBase::identity()
{
    QFETCH(QString, serial);
    QFETCH(int, iface);
    QFETCH(QString, location);
    Fake::Device dev(serial, iface, location);
    QFETCH(QString, devStr);
    QFETCH(QString, devStrFull);
    QFETCH(QString, devKey);
    QFETCH(QString, ifaceName);
    QCOMPARE(dev.devStr(), devStr);
    QCOMPARE(dev.devStrFull(), devStrFull);
    QCOMPARE(dev.devKey(), devKey);
    QCOMPARE(dev.ifaceName(), ifaceName);
    QCOMPARE(dev.name(), QStringLiteral("Testo"));
    QCOMPARE(dev.modificationName(), QStringLiteral("Testo-A"));
    QCOMPARE(dev.serial(), serial);
}

void TstDeviceBase::logReportsNameTheDevice()
{
    Fake::Device dev(QStringLiteral("S1"));
    TavrixTest::LogSpy spy;
    QVERIFY(dev.open().isSuccess());
    QCOMPARE(spy.texts(LogLevel::LevelDetail), QStringList{QStringLiteral("Testo-A, S1: Device opened successfully")});

    dev.failing << QStringLiteral("open");
    const Error err = dev.open();
    QCOMPARE(err.code(), -100);
    QCOMPARE(spy.texts(LogLevel::LevelError), QStringList{QStringLiteral("Testo-A, S1: Device open error")});
    // The logged record has to carry the very error that open returned, since its text names just
    // the device and the action.
    QCOMPARE(spy.records.last()->err(), err);
}

void TstDeviceBase::closeReportsFailure()
{
    Fake::Device dev;
    TavrixTest::LogSpy spy;
    QVERIFY(dev.close().isSuccess());
    // After one good and one failed close, each level must hold exactly one message, so the failed
    // close may not also report success.
    dev.failing << QStringLiteral("close");
    QCOMPARE(dev.close().code(), -100);
    QCOMPARE(spy.texts(LogLevel::LevelDetail), QStringList{QStringLiteral("Testo-A: Device closed successfully")});
    QCOMPARE(spy.texts(LogLevel::LevelError), QStringList{QStringLiteral("Testo-A: Device close error")});
}

void TstDeviceBase::configureWithoutArgumentReappliesCurrent()
{
    Fake::Device dev;
    const DeviceConfig *before = dev.config();
    TavrixTest::LogSpy spy;
    QVERIFY(dev.configure().isSuccess());
    QCOMPARE(dev.config(), before);
    // Without an argument the device is handed the object it already holds, once; no copy is
    // swapped in.
    QCOMPARE(dev.configured, QList<const DeviceConfig *>{before});
    QCOMPARE(spy.texts(LogLevel::LevelDetail),
             QStringList{QStringLiteral("Testo-A: Device configuration done successfully")});
}

void TstDeviceBase::configureReplacesConfigOnSuccess()
{
    Fake::Device dev;
    Fake::Config cfg(nullptr); // knows no type yet: configure hands it the device's
    cfg.setAdcChEnabled(3, true);
    cfg.extra = 42;
    QVERIFY(dev.configure(&cfg).isSuccess());

    const auto *applied = dynamic_cast<const Fake::Config *>(dev.config());
    QVERIFY(applied);
    // The device keeps a copy of its own, so it does not depend on the lifetime of the caller's
    // object.
    QVERIFY(applied != &cfg);
    QCOMPARE(dev.configured, QList<const DeviceConfig *>{applied});
    QCOMPARE(applied->extra, 42);
    QCOMPARE(applied->adcInfo(), static_cast<const DevAdcInfo *>(Fake::TypeInfo::staticInfo()));
    // Channel 0 is on by default and 3 was added. Two channels share the default ADC rate of
    // 2000000, which gives the 1000000 per channel checked next.
    QCOMPARE(applied->adcEnabledChannels(), (QVector<int>{0, 3}));
    QCOMPARE(applied->adcChFreq(), 1000000.0);
}

void TstDeviceBase::failedConfigureKeepsAndReappliesOld()
{
    Fake::Device dev;
    const DeviceConfig *old = dev.config();
    Fake::Config cfg;
    cfg.extra = 99;
    dev.failing << QStringLiteral("configure");
    TavrixTest::LogSpy spy;

    const Error err = dev.configure(&cfg);
    QCOMPARE(err.code(), -100);
    QCOMPARE(dev.config(), old);
    // A fresh Fake::Config has 7 here, so the rejected 99 did not leak into the device's
    // configuration.
    QCOMPARE(static_cast<const Fake::Config *>(dev.config())->extra, 7);
    // Two attempts are expected: first the copy of cfg, which the device refuses, then the old
    // configuration again, so that what was applied last is also what config() reports.
    QCOMPARE(dev.configured.size(), 2);
    QVERIFY(dev.configured.at(0) != old);
    QCOMPARE(dev.configured.at(1), old);
    QCOMPARE(spy.texts(LogLevel::LevelError), QStringList{QStringLiteral("Testo-A: Device configuration error")});
    QCOMPARE(spy.records.last()->err(), err);
}

void TstDeviceBase::setDevicInfoTellsConfiguration()
{
    Fake::Device dev(QString(), 1, QString(), new Fake::OutConfig);
    // The second argument marks the type as dynamic, which means that the info it is given to owns
    // it instead of sharing it.
    auto *type = new Fake::TypeInfo(QStringLiteral("Testo-B"), true);
    auto *info = new Fake::Info(type, QStringLiteral("99"));
    dev.setDevicInfo(info);
    QCOMPARE(dev.info(), info);
    QCOMPARE(dev.devStr(), QStringLiteral("Testo-B, 99"));
    const auto *cfg = static_cast<const Fake::Config *>(dev.config());
    // One type object serves as both ADC and output info. Each cast yields the base pointer that
    // the configuration holds, so like is compared with like.
    QCOMPARE(cfg->adcInfo(), static_cast<const DevAdcInfo *>(type));
    QCOMPARE(cfg->outInfo, static_cast<const DevOutInfo *>(type));

    // The same pointer is passed again after null, so neither call may destroy it.
    dev.setDevicInfo(nullptr);
    dev.setDevicInfo(info);
    QCOMPARE(dev.info(), info);
}

void TstDeviceBase::noConfigurationLoadSaveTouchNothing()
{
    Fake::Device dev(QString(), 1, QString(), nullptr);
    QSettings set;
    set.clear();
    set.beginGroup(QStringLiteral("Devices"));
    // A matching group is present so that loading has something to find. With no configuration
    // object, both calls still succeed, write no key and send nothing to the device.
    set.setValue(QStringLiteral("k/configDevTypeName"), QStringLiteral("Testo"));
    QVERIFY(dev.saveConfig(set, QStringLiteral("k")).isSuccess());
    QVERIFY(dev.loadConfig(set, QStringLiteral("k")).isSuccess());
    // allKeys lists names relative to the open group, hence no Devices prefix.
    QCOMPARE(set.allKeys(), QStringList{QStringLiteral("k/configDevTypeName")});
    QVERIFY(dev.configured.isEmpty());
    QVERIFY(!dev.config());
}

void TstDeviceBase::loadConfigAppliesStoredValues()
{
    Fake::Device dev;
    QSettings set;
    set.clear();
    Fake::Config stored;
    stored.extra = 5;
    stored.setAdcChEnabled(9, true);
    QVERIFY(stored.saveConfig(set, QStringLiteral("dev")).isSuccess());

    QVERIFY(dev.loadConfig(set, QStringLiteral("dev")).isSuccess());
    const auto *cfg = static_cast<const Fake::Config *>(dev.config());
    QCOMPARE(cfg->extra, 5);
    QCOMPARE(cfg->adcEnabledChannels(), (QVector<int>{0, 9}));
    // Loading also applies the values: the device was configured once, not merely given a new
    // object.
    QCOMPARE(dev.configured.size(), 1);

    Fake::Device other;
    // A second device reads back what the first one saved; getting 5 instead of the default 7
    // shows that the loaded values were written.
    QVERIFY(dev.saveConfig(set, QStringLiteral("copy")).isSuccess());
    QVERIFY(other.loadConfig(set, QStringLiteral("copy")).isSuccess());
    QCOMPARE(static_cast<const Fake::Config *>(other.config())->extra, 5);
}

void TstDeviceBase::loadConfigFailureKeepsConfig()
{
    Fake::Device dev;
    const DeviceConfig *old = dev.config();
    QSettings set;
    set.clear();
    Fake::Config stored;
    stored.extra = 5;
    stored.saveConfig(set, QStringLiteral("dev"));
    // The stored group is valid, so loading gets as far as applying it and fails there. The old
    // object and its 7 must survive.
    dev.failing << QStringLiteral("configure");
    QCOMPARE(dev.loadConfig(set, QStringLiteral("dev")).code(), -100);
    QCOMPARE(dev.config(), old);
    QCOMPARE(static_cast<const Fake::Config *>(dev.config())->extra, 7);
}

void TstDeviceBase::infoSameDevice_data()
{
    QTest::addColumn<QString>("mod1");
    QTest::addColumn<QString>("serial1");
    QTest::addColumn<QString>("mod2");
    QTest::addColumn<QString>("serial2");
    QTest::addColumn<bool>("same");
    // The variant must be equal, and so must the serials unless one is empty: an empty serial
    // matches whatever the other side holds.
    QTest::newRow("equal serials") << "A" << "1" << "A" << "1" << true;
    QTest::newRow("one serial empty") << "A" << "" << "A" << "1" << true;
    QTest::newRow("both empty") << "A" << "" << "A" << "" << true;
    QTest::newRow("different serials") << "A" << "1" << "A" << "2" << false;
    QTest::newRow("different variants") << "A" << "1" << "B" << "1" << false;
    QTest::newRow("different variants, no serial") << "A" << "" << "B" << "" << false;
}

void TstDeviceBase::infoSameDevice()
{
    QFETCH(QString, mod1);
    QFETCH(QString, mod2);
    QFETCH(QString, serial1);
    QFETCH(QString, serial2);
    Fake::Info a(new Fake::TypeInfo(mod1, true), serial1);
    Fake::Info b(new Fake::TypeInfo(mod2, true), serial2);
    QFETCH(bool, same);
    QCOMPARE(a.sameDevice(&b), same);
    // The result may not depend on which side is asked, which matters when just one of them has a
    // serial.
    QCOMPARE(b.sameDevice(&a), same);
    QVERIFY(!a.sameDevice(nullptr));
}

void TstDeviceBase::dynamicTypeOwnedStaticShared()
{
    // Asking for the shared static type first makes it part of the base count; created later, it
    // could look like a leak.
    Fake::TypeInfo::staticInfo();
    const int base = Fake::TypeInfo::s_alive;
    {
        Fake::Info onStatic(Fake::TypeInfo::staticInfo(), QStringLiteral("1"));
        QScopedPointer<DeviceInfo> copy(onStatic.clone());
        // An info on a static type clones to one that points to the same type, so the count does
        // not move.
        QCOMPARE(copy->type(), onStatic.type());
    }
    QCOMPARE(Fake::TypeInfo::s_alive, base);
    {
        Fake::Info onDynamic(new Fake::TypeInfo(QStringLiteral("D"), true), QStringLiteral("1"));
        QScopedPointer<DeviceInfo> copy(onDynamic.clone());
        // A dynamic type is cloned along with its info. Two are alive inside this scope, the
        // original and the copy, and both must go when it ends.
        QVERIFY(copy->type() != onDynamic.type());
        QCOMPARE(copy->type()->devceModificationName(), QStringLiteral("D"));
        QCOMPARE(copy->serial(), QStringLiteral("1"));
        QCOMPARE(Fake::TypeInfo::s_alive, base + 2);
    }
    QCOMPARE(Fake::TypeInfo::s_alive, base);
}

void TstDeviceBase::refCheckDevice()
{
    Fake::Device dev(QStringLiteral("S1"));
    DeviceRef bySerial(new Fake::Info(Fake::TypeInfo::staticInfo(), QStringLiteral("S1")), nullptr);
    DeviceRef otherSerial(new Fake::Info(Fake::TypeInfo::staticInfo(), QStringLiteral("S2")), nullptr);
    // Another variant, the default type name and no serial: a reference matches on the type name,
    // and an empty serial accepts S1. Comparing two infos is stricter, as there the variant
    // counts.
    DeviceRef anySerial(new Fake::Info(new Fake::TypeInfo(QStringLiteral("Testo-Z"), true), QString()),
                        nullptr);
    // The third argument replaces the type name, which rules the device out even with an empty
    // serial.
    DeviceRef otherType(new Fake::Info(new Fake::TypeInfo(QStringLiteral("X"), true, QStringLiteral("Other")),
                                          QString()),
                        nullptr);
    QVERIFY(bySerial.checkDevice(&dev));
    QVERIFY(!otherSerial.checkDevice(&dev));
    QVERIFY2(anySerial.checkDevice(&dev), "the type name decides, not the variant");
    QVERIFY(!otherType.checkDevice(&dev));
    QVERIFY(!bySerial.checkDevice(nullptr));
}

void TstDeviceBase::refSameDeviceWithParents()
{
    // The returned reference takes over its parent, so the parents made inline below need no
    // holder of their own.
    auto ref = [](const QString &serial, DeviceRef *parent) {
        return new DeviceRef(new Fake::Info(Fake::TypeInfo::staticInfo(), serial), parent);
    };
    QScopedPointer<DeviceRef> noParent(ref(QStringLiteral("1"), nullptr));
    QScopedPointer<DeviceRef> noParent2(ref(QStringLiteral("1"), nullptr));
    QScopedPointer<DeviceRef> withParent(ref(QStringLiteral("1"), ref(QStringLiteral("P"), nullptr)));
    QScopedPointer<DeviceRef> withParent2(ref(QStringLiteral("1"), ref(QStringLiteral(""), nullptr)));
    QScopedPointer<DeviceRef> otherParent(ref(QStringLiteral("1"), ref(QStringLiteral("Q"), nullptr)));

    QVERIFY(noParent->sameDevice(noParent2.data()));
    QVERIFY(!noParent->sameDevice(withParent.data()));
    QVERIFY(!withParent->sameDevice(noParent.data()));
    // Parents are compared by the same serial rule: the empty serial matches P, while Q does not.
    // Having a parent on one side alone already makes two references differ.
    QVERIFY(withParent->sameDevice(withParent2.data()));
    QVERIFY(!withParent->sameDevice(otherParent.data()));
    QVERIFY(!noParent->sameDevice(nullptr));
}

void TstDeviceBase::refCopyIsDeep()
{
    Fake::TypeInfo::staticInfo();
    const int base = Fake::TypeInfo::s_alive;
    {
        DeviceRef parent(new Fake::Info(new Fake::TypeInfo(QStringLiteral("P"), true), QStringLiteral("p")),
                         nullptr);
        // The reference owns and destroys its parent, so it gets a clone; the local parent
        // destroys itself.
        DeviceRef ref(new Fake::Info(new Fake::TypeInfo(QStringLiteral("C"), true), QStringLiteral("c")),
                      parent.clone());
        DeviceRef copy(ref);
        QVERIFY(copy.info() != ref.info());
        QVERIFY(copy.parent() != ref.parent());
        QVERIFY(copy.sameDevice(&ref));
        // Assignment begins with a target that has neither info nor parent, so it must cope with
        // null there.
        DeviceRef assigned(nullptr, nullptr);
        assigned = copy;
        QVERIFY(assigned.sameDevice(&ref));
        // parent accounts for 1 type, while ref, copy and assigned hold 2 each, their own and
        // their parent's: 1 + 3 * 2 = 7.
        QCOMPARE(Fake::TypeInfo::s_alive, base + 7);
    }
    QCOMPARE(Fake::TypeInfo::s_alive, base);
}

QTEST_GUILESS_MAIN(TstDeviceBase)
#include "tst_device_base.moc"
