/*
 * Tests the configuration of synchronous outputs: enable flags, signals and presets per channel,
 * and the RAM mode, together with their form in a settings file. A typical test fills a
 * configuration, saves it to a new INI file, loads that into a second configuration and compares
 * the two. Other tests write the keys by hand to show what happens with too few or too many
 * channels, missing keys and unusable values. Loading works channel by channel, and the device
 * info, not the file, decides how many channels exist. The rest covers clearing, resizing, copying
 * and channel numbers out of range.
 */
#include "output/dacsignalconst.h"
#include "output/dacsignalpulse.h"
#include "output/dacsignalsin.h"
#include "output/devoutsyncconfig.h"
#include "output/digsignalpulse.h"
#include "support/fakedevices.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tavrix;

namespace {

// Outputs alone: DACs of ±10 V, one RAM mode for all channels.
Fake::TypeInfo outputs(int dacCnt, int digCnt, bool ramModeConfigurable)
{
    // Starts from a device without inputs and overrides just the three properties these tests
    // vary.
    Fake::TypeInfo info = Fake::TypeInfo::outputsOnly();
    info.dacChannels = dacCnt;
    info.digChannels = digCnt;
    info.ramModeConfigurable = ramModeConfigurable;
    return info;
}

// Supplies the generator frequency as a fixed 1e6, so no device is needed. The second constructor
// takes a pointer to another configuration and copies from it, which copySharesSignals() tests.
class TestConfig : public DevOutSyncConfig
{
public:
    explicit TestConfig(const DevOutInfo *info) : DevOutSyncConfig(info) {}
    explicit TestConfig(const TestConfig *other) : DevOutSyncConfig(other) {}
    double outSyncGenFreq() const override { return 1e6; }
};

// The type is an int and not the enum, so that tests can compare it with the plain numbers stored
// in a file.
DacPreset dacPreset(int type, double value)
{
    DacPreset p;
    p.type = type;
    p.value = value;
    return p;
}

DigPreset digPreset(int type, quint32 value)
{
    DigPreset p;
    p.type = type;
    p.value = value;
    return p;
}

} // namespace

// The two device infos differ only in whether the RAM mode can be chosen, so a difference in
// behaviour between them comes from that property.
class TestOutputConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultEntriesAndTheirStoredForm();
    void roundTripThroughFile();
    void shortArrayChangesOnlyStoredChannels();
    void longArrayIsCut();
    void outModeDefaultAndConfigurability();
    void missingSignalTypeKeepsFlagsAndPreset();
    void badValues_data();
    void badValues();
    void clearSignalsKeepsFlags();
    void resizeKeepsEntries();
    void channelOutsideTheEntries();
    void copySharesSignals();

private:
    // Each call gives a name not used before. QSettings objects for the same file share their
    // contents within a process, so reusing a name would let one test see the keys of another.
    QString newFile() { return m_dir.filePath(QString("c%1.ini").arg(m_fileNo++)); }

    QTemporaryDir m_dir;
    int m_fileNo = 0;
    Fake::TypeInfo m_info = outputs(2, 16, true);
    Fake::TypeInfo m_fixedInfo = outputs(2, 16, false);
};

void TestOutputConfig::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    // Without the directory no file can be written. A failure here keeps Qt Test from running the
    // other tests.
    QVERIFY(m_dir.isValid());
}

void TestOutputConfig::defaultEntriesAndTheirStoredForm()
{
    TestConfig cfg(&m_info);
    QCOMPARE(cfg.outSyncDacChCnt(), 2);
    QCOMPARE(cfg.outSyncDigChCnt(), 16);
    QCOMPARE(cfg.outSyncRamMode(), OutSyncRamModeStream);
    QVERIFY(cfg.outSyncRamModeConfigurable());

    QSettings set(newFile(), QSettings::IniFormat);
    cfg.outSyncSaveSignalConfig(set);
    // Writes pending changes out before a second object opens the same file.
    set.sync();
    QSettings in(set.fileName(), QSettings::IniFormat);
    const struct
    {
        const char *array;
        int size;
    } arrays[] = {{"DacChSignals", 2}, {"DoutChSignals", 16}};
    for (const auto &a : arrays) {
        // beginReadArray() returns the stored size, so this checks that every channel is written,
        // including the disabled ones.
        QCOMPARE(in.beginReadArray(a.array), a.size);
        for (int i = 0; i < a.size; ++i) {
            in.setArrayIndex(i);
            // childKeys() lists only direct keys. The preset lies in a group of its own and does
            // not appear, and the absence of "type" shows that a channel without a signal stores
            // none.
            QCOMPARE(in.childKeys(), QStringList{"en"});
            QCOMPARE(in.value("en").toBool(), false);
            QCOMPARE(in.value("PresetValue/type").toInt(), 0);
            QCOMPARE(in.value("PresetValue/value").toDouble(), 0.0);
        }
        in.endArray();
    }
    // The default mode, stream, is stored as 1. Cycle is stored as 0.
    QCOMPARE(in.value("OutMode").toInt(), 1);
}

void TestOutputConfig::roundTripThroughFile()
{
    TestConfig cfg(&m_info);
    // The values set here differ from the defaults, so a key that was not saved or not loaded
    // shows up in the comparison. Cycle, for example, would come back as stream.
    cfg.outSyncSetRamMode(OutSyncRamModeCycle);
    cfg.outSyncDacChEnable(0, true);
    cfg.outSyncDacSetSignal(0, QSharedPointer<DacSignalSin>::create(2.0, 0.25, 1234.5, 0.3, true));
    DacPreset p0 = dacPreset(OutSyncPresetValue, 2.5);
    cfg.outSyncDacSetPreset(0, p0);
    // Channel 1 gets a signal and a preset but stays disabled, to show that both are saved
    // regardless of the enable flag.
    cfg.outSyncDacSetSignal(1, QSharedPointer<DacSignalPulse>::create(1.0, -1.0, 77.0, 0.1));
    DacPreset p1 = dacPreset(OutSyncPresetNoChange, -3.0);
    cfg.outSyncDacSetPreset(1, p1);
    cfg.outSyncDigChEnable(3, true);
    cfg.outSyncDigSetSignal(3, QSharedPointer<DigSignalPulse>::create(10.0, 0.5));
    DigPreset d3 = digPreset(OutSyncPresetValue, 1);
    cfg.outSyncDigSetPreset(3, d3);

    QSettings set(newFile(), QSettings::IniFormat);
    cfg.outSyncSaveSignalConfig(set);
    set.sync();
    QSettings in(set.fileName(), QSettings::IniFormat);
    TestConfig back(&m_info);
    QVERIFY(back.outSyncLoadSignalConfig(in).isSuccess());

    QCOMPARE(back.outSyncRamMode(), OutSyncRamModeCycle);
    QVERIFY(back.outSyncDacChParams(0).enabled);
    // The cast gives null unless loading created the class named in the file, so this checks the
    // stored type name as well as the parameters.
    auto sin = back.outSyncDacChParams(0).signal.dynamicCast<DacSignalSin>();
    QVERIFY(sin);
    QCOMPARE(sin->amplitude(), 2.0);
    QCOMPARE(sin->offset(), 0.25);
    QCOMPARE(sin->signalFreq(), 1234.5);
    QCOMPARE(sin->phase(), 0.3);
    QVERIFY(sin->strictPoints());
    QCOMPARE(back.outSyncDacChParams(0).preset.type, int(OutSyncPresetValue));
    QCOMPARE(back.outSyncDacChParams(0).preset.value, 2.5);
    QVERIFY(!back.outSyncDacChParams(1).enabled);
    auto pulse = back.outSyncDacChParams(1).signal.dynamicCast<DacSignalPulse>();
    QVERIFY(pulse);
    QCOMPARE(pulse->dutyCycle(), 0.1);
    QCOMPARE(back.outSyncDacChParams(1).preset.type, int(OutSyncPresetNoChange));
    QCOMPARE(back.outSyncDacChParams(1).preset.value, -3.0);
    // Digital lines keep their flag and preset; their signal does not survive.
    QVERIFY(back.outSyncDigChParams(3).enabled);
    QVERIFY(!back.outSyncDigChParams(3).signal);
    QCOMPARE(back.outSyncDigChParams(3).preset.type, int(OutSyncPresetValue));
    QCOMPARE(back.outSyncDigChParams(3).preset.value, 1u);
    for (int ch = 0; ch < 16; ++ch) {
        if (ch != 3)
            QVERIFY(!back.outSyncDigChParams(ch).enabled);
    }
}

void TestOutputConfig::shortArrayChangesOnlyStoredChannels()
{
    QSettings set(newFile(), QSettings::IniFormat);
    // An array of size 1 for a device with two DACs: channel 0 is in the file, channel 1 is not.
    // DacSignalConst keeps its value under the key "amplitude".
    set.beginWriteArray("DacChSignals", 1);
    set.setArrayIndex(0);
    set.setValue("en", true);
    set.setValue("type", "DacSignalConst");
    set.setValue("amplitude", 4.0);
    set.endArray();

    TestConfig cfg(&m_info);
    // Kept in a variable so that the check below can compare the pointer: channel 1 must still
    // have this very object, not an equal one.
    auto keep = QSharedPointer<DacSignalConst>::create(-1.0);
    cfg.outSyncDacSetSignal(1, keep);
    cfg.outSyncDacChEnable(1, true);
    DacPreset p = dacPreset(OutSyncPresetValue, 1.5);
    cfg.outSyncDacSetPreset(1, p);
    cfg.outSyncLoadSignalConfig(set);

    QVERIFY(cfg.outSyncDacChParams(0).enabled);
    QCOMPARE(cfg.outSyncDacChParams(0).signal.dynamicCast<DacSignalConst>()->value(), 4.0);
    QVERIFY(cfg.outSyncDacChParams(1).enabled);
    QCOMPARE(cfg.outSyncDacChParams(1).signal, QSharedPointer<DacSignal>(keep));
    QCOMPARE(cfg.outSyncDacChParams(1).preset.value, 1.5);
}

void TestOutputConfig::longArrayIsCut()
{
    QSettings set(newFile(), QSettings::IniFormat);
    // Five stored channels for a device with two. The first two are loaded and the other three are
    // dropped.
    set.beginWriteArray("DacChSignals", 5);
    for (int i = 0; i < 5; ++i) {
        set.setArrayIndex(i);
        set.setValue("en", true);
    }
    set.endArray();
    TestConfig cfg(&m_info);
    cfg.outSyncLoadSignalConfig(set);
    QCOMPARE(cfg.outSyncDacChCnt(), 2);
    QVERIFY(cfg.outSyncDacChParams(0).enabled);
    QVERIFY(cfg.outSyncDacChParams(1).enabled);
}

void TestOutputConfig::outModeDefaultAndConfigurability()
{
    QSettings empty(newFile(), QSettings::IniFormat);
    TestConfig cfg(&m_info);
    // Set to cycle first, so that the change back to stream can be seen. A missing "OutMode" loads
    // as stream, unlike an unusable one, for which badValues() expects cycle.
    cfg.outSyncSetRamMode(OutSyncRamModeCycle);
    cfg.outSyncLoadSignalConfig(empty);
    QCOMPARE(cfg.outSyncRamMode(), OutSyncRamModeStream);

    // Without the choice "OutMode" is neither read nor written.
    TestConfig fixed(&m_fixedInfo);
    fixed.outSyncSetRamMode(OutSyncRamModeCycle);
    QSettings set(newFile(), QSettings::IniFormat);
    // The file asks for stream (1) while the configuration is set to cycle. Staying at cycle shows
    // that the key was not read.
    set.setValue("OutMode", 1);
    fixed.outSyncLoadSignalConfig(set);
    QCOMPARE(fixed.outSyncRamMode(), OutSyncRamModeCycle);
    QSettings out(newFile(), QSettings::IniFormat);
    fixed.outSyncSaveSignalConfig(out);
    QVERIFY(!out.contains("OutMode"));
}

void TestOutputConfig::missingSignalTypeKeepsFlagsAndPreset()
{
    QSettings set(newFile(), QSettings::IniFormat);
    set.beginWriteArray("DacChSignals", 1);
    set.setArrayIndex(0);
    set.setValue("en", true);
    // A parameter alone does not tell which signal class to create, so the stored amplitude is not
    // used.
    set.setValue("amplitude", 3.0);
    set.setValue("PresetValue/type", 1);
    set.setValue("PresetValue/value", -2.0);
    set.endArray();

    TestConfig cfg(&m_info);
    // Because channel 0 is present in the file, this signal is replaced by none. A channel absent
    // from the file would keep its signal, as in shortArrayChangesOnlyStoredChannels().
    cfg.outSyncDacSetSignal(0, QSharedPointer<DacSignalConst>::create(1.0));
    cfg.outSyncLoadSignalConfig(set);
    QVERIFY(!cfg.outSyncDacChParams(0).signal);
    QVERIFY(cfg.outSyncDacChParams(0).enabled);
    QCOMPARE(cfg.outSyncDacChParams(0).preset.type, 1);
    QCOMPARE(cfg.outSyncDacChParams(0).preset.value, -2.0);
}

// Arrays in the file count from 1, so "DacChSignals/1" is channel 0. A preset type that is no
// number or lies outside the known values becomes 0, the first point of the signal.
void TestOutputConfig::badValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected");
    // Keys of DAC channel 0, of digital line 0, and the RAM mode (stored as cycle before).
    QTest::newRow("en text") << "DacChSignals/1/en" << QVariant("maybe") << QVariant(false);
    QTest::newRow("preset type text") << "DacChSignals/1/PresetValue/type" << QVariant("x") << QVariant(0);
    QTest::newRow("preset type out of range")
        << "DacChSignals/1/PresetValue/type" << QVariant(9) << QVariant(0);
    QTest::newRow("preset type negative") << "DacChSignals/1/PresetValue/type" << QVariant(-1) << QVariant(0);
    QTest::newRow("preset value nan")
        << "DacChSignals/1/PresetValue/value" << QVariant("nan") << QVariant(0.0);
    QTest::newRow("preset value text")
        << "DacChSignals/1/PresetValue/value" << QVariant("v") << QVariant(0.0);
    // The level is an unsigned 32-bit number. Values outside its range give 0 and are neither
    // wrapped nor clamped: -3 does not become 4294967293, nor 1e12 the maximum.
    QTest::newRow("level negative") << "DoutChSignals/1/PresetValue/value" << QVariant(-3) << QVariant(0u);
    QTest::newRow("level too big") << "DoutChSignals/1/PresetValue/value" << QVariant(1e12) << QVariant(0u);
    QTest::newRow("level infinite") << "DoutChSignals/1/PresetValue/value" << QVariant("inf") << QVariant(0u);
    // A fraction is cut off, not rounded: 1.75 gives 1.
    QTest::newRow("level fraction") << "DoutChSignals/1/PresetValue/value" << QVariant(1.75) << QVariant(1u);
    QTest::newRow("mode text") << "OutMode" << QVariant("fast") << QVariant(int(OutSyncRamModeCycle));
    QTest::newRow("mode unknown") << "OutMode" << QVariant(7) << QVariant(int(OutSyncRamModeCycle));
    // The expected value stays invalid because the test handles keys ending in "/size" in a branch
    // of its own.
    QTest::newRow("array size text") << "DacChSignals/size" << QVariant("many") << QVariant();
}

// A file with garbage in one key loads with that key's default and nothing else changes.
void TestOutputConfig::badValues()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);

    TestConfig cfg(&m_info);
    cfg.outSyncSetRamMode(OutSyncRamModeCycle);
    cfg.outSyncDacChEnable(0, true);
    DacPreset dp = dacPreset(OutSyncPresetValue, 2.5);
    cfg.outSyncDacSetPreset(0, dp);
    DigPreset gp = digPreset(OutSyncPresetValue, 1);
    cfg.outSyncDigSetPreset(0, gp);
    QSettings set(newFile(), QSettings::IniFormat);
    cfg.outSyncSaveSignalConfig(set);
    // Overwrites a single key of an otherwise valid file, so any other difference after loading is
    // an effect of that key.
    set.setValue(key, stored);
    set.sync();

    QSettings in(set.fileName(), QSettings::IniFormat);
    TestConfig back(&m_info);
    back.outSyncSetRamMode(OutSyncRamModeCycle);
    QVERIFY(back.outSyncLoadSignalConfig(in).isSuccess());
    const DacChParams &dac = back.outSyncDacChParams(0);
    const DigChParams &dig = back.outSyncDigChParams(0);
    if (key.endsWith("/size")) {
        // An unreadable array size reads as an empty array: the defaults stay.
        QVERIFY(!dac.enabled);
        QCOMPARE(dac.preset.type, 0);
        return;
    }
    // Each line expects the row's value only if its own key was damaged, and the saved value
    // otherwise. For "preset type text" the type is 0, while the flag is still true, the value 2.5
    // and the level 1.
    QCOMPARE(QVariant(dac.enabled), key == "DacChSignals/1/en" ? expected : QVariant(true));
    QCOMPARE(QVariant(dac.preset.type), key == "DacChSignals/1/PresetValue/type" ? expected : QVariant(1));
    QCOMPARE(QVariant(dac.preset.value),
             key == "DacChSignals/1/PresetValue/value" ? expected : QVariant(2.5));
    QCOMPARE(QVariant(dig.preset.value), key.startsWith("DoutChSignals") ? expected : QVariant(1u));
    // The 0 is cycle, as saved above.
    QCOMPARE(QVariant(int(back.outSyncRamMode())), key == "OutMode" ? expected : QVariant(0));
}

void TestOutputConfig::clearSignalsKeepsFlags()
{
    TestConfig cfg(&m_info);
    cfg.outSyncDacChEnable(1, true);
    cfg.outSyncDacSetSignal(1, QSharedPointer<DacSignalConst>::create(1.0));
    cfg.outSyncDigChEnable(5, true);
    cfg.outSyncDigSetSignal(5, QSharedPointer<DigSignalPulse>::create(1.0, 0.5));
    // This preset type is not the default, so the last check would notice if clearing reset the
    // whole channel.
    DacPreset p = dacPreset(OutSyncPresetNoChange, 0.0);
    cfg.outSyncDacSetPreset(1, p);
    cfg.outSyncClearSignals();
    QVERIFY(!cfg.outSyncDacChParams(1).signal);
    QVERIFY(!cfg.outSyncDigChParams(5).signal);
    QVERIFY(cfg.outSyncDacChParams(1).enabled);
    QVERIFY(cfg.outSyncDigChParams(5).enabled);
    QVERIFY(!cfg.outSyncDacChParams(0).enabled);
    QCOMPARE(cfg.outSyncDacChParams(1).preset.type, int(OutSyncPresetNoChange));
}

void TestOutputConfig::resizeKeepsEntries()
{
    TestConfig cfg(&m_info);
    cfg.outSyncDacChEnable(1, true);
    const Fake::TypeInfo bigger = outputs(4, 32, false);
    // Goes from 2 to 4 DACs and from 16 to 32 lines. Channel 1 keeps its flag, the new channel 3
    // gets default values, and the RAM mode choice follows the new info.
    cfg.outSyncUpdateDevInfo(&bigger);
    QCOMPARE(cfg.outSyncDacChCnt(), 4);
    QCOMPARE(cfg.outSyncDigChCnt(), 32);
    QVERIFY(!cfg.outSyncRamModeConfigurable());
    QVERIFY(cfg.outSyncDacChParams(1).enabled);
    QVERIFY(!cfg.outSyncDacChParams(3).enabled);
    QCOMPARE(cfg.outSyncDacChParams(3).preset.type, int(OutSyncPresetFirstPoint));
}

void TestOutputConfig::channelOutsideTheEntries()
{
    TestConfig cfg(&m_info);
    // The device has channels 0 and 1. Writing to 7 or -1 is ignored and adds no entry, and
    // reading such a channel gives default values, so callers need not check the number first.
    cfg.outSyncDacChEnable(7, true);
    cfg.outSyncDigSetSignal(-1, QSharedPointer<DigSignalPulse>::create(1.0, 0.5));
    QVERIFY(!cfg.outSyncDacChParams(7).enabled);
    QVERIFY(!cfg.outSyncDigChParams(-1).signal);
    QCOMPARE(cfg.outSyncDacChGenMode(99), OutSyncChGenModeRam);
    QCOMPARE(cfg.outSyncDacChCnt(), 2);
}

void TestOutputConfig::copySharesSignals()
{
    TestConfig cfg(&m_info);
    auto sig = QSharedPointer<DacSignalConst>::create(2.0);
    cfg.outSyncDacSetSignal(0, sig);
    cfg.outSyncDacChEnable(0, true);
    cfg.outSyncSetRamMode(OutSyncRamModeCycle);
    TestConfig copy(&cfg);
    // The copy holds the same signal object, not a duplicate, so a change made inside the signal
    // would be visible in both configurations. The cast makes the pointer types match.
    QCOMPARE(copy.outSyncDacChParams(0).signal.data(), static_cast<DacSignal *>(sig.data()));
    QVERIFY(copy.outSyncDacChParams(0).enabled);
    QCOMPARE(copy.outSyncRamMode(), OutSyncRamModeCycle);
    QVERIFY(copy.outSyncRamModeConfigurable());
    // The copy's entries are its own.
    copy.outSyncDacChEnable(0, false);
    QVERIFY(cfg.outSyncDacChParams(0).enabled);
}

// The tests use settings files but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestOutputConfig)
#include "tst_output_config.moc"
