/*
 * These tests check how kestoConfig limits, derives, copies, stores and reloads its values. The
 * usual path is customConfig(), saveUnder(), optional damage by setStored() or removeStored(),
 * loadFrom() and finally compareConfigs(). Values that loading refuses show up as warnings in the
 * log, which WarningSpy collects, so a test can demand exactly the expected ones. The stored
 * settings are shared by all tests, so init() clears them before each one.
 */
#include "core/log.h"
#include "kesto/kestoconfig.h"
#include "kesto/kestotypeinfo.h"
#include "kesto/nuviktypeinfo.h"
#include "kesto/pevortypeinfo.h"
#include "output/dacsignalsin.h"
#include "support/testsettings.h"

#include <kestoapi.h>

#include <QFile>
#include <QSettings>
#include <QtTest>

#include <limits>
#include <memory>

using namespace Tavrix;

namespace {

// Collects the texts of warnings reported while it lives.
class WarningSpy
{
public:
    WarningSpy()
    {
        m_conn = QObject::connect(Log::instance(), &Log::message, [this](QSharedPointer<LogMessage> m) {
            // Other levels are dropped, so a test can compare the whole list and still ignore
            // ordinary messages.
            if (m->level().number() == LogLevel::LevelWarning)
                texts << m->msg();
        });
    }
    // The lambda refers to this object, and Qt does not drop such a connection by itself, so it
    // has to end before the list is destroyed.
    ~WarningSpy() { QObject::disconnect(m_conn); }

    QStringList texts;

private:
    QMetaObject::Connection m_conn;
};

// A configuration with every field away from its default.
std::unique_ptr<kestoConfig> customConfig()
{
    auto cfg = std::make_unique<kestoConfig>();
    for (int ch = 0; ch < 32; ++ch) {
        // Switches on channels 1, 4, 7 and so on up to 31, leaving channel 0 off.
        cfg->setAdcChEnabled(ch, ch % 3 == 1);
        // The modes 0, 1 and 2 alternate on the first 16 channels, while the upper 16 get only 0
        // or 2: channel 17 gets 2 and channel 18 gets 0.
        cfg->setAdcChMode(ch, ch < 16 ? ch % 3 : (ch % 2) * 2);
        cfg->setAdcChRangeNum(ch, ch % 6);
        // The remainder keeps the number within the allowed 0 to 128: channel 7 gets 35, and
        // channel 26 gets 130 % 129 = 1.
        cfg->adcSetChAvg(ch, (ch * 5) % 129);
    }
    cfg->setFreqAdc(123456.0);
    cfg->setFreqCh(1000.0);
    cfg->setUseMaxChFreq(false);
    cfg->setSyncFreqMode(kestoConfig::SyncSyn2Fall);
    cfg->setSyncStartMode(kestoConfig::SyncSyn1Rise);
    cfg->setRefFreqInternal(1500000);
    cfg->setRefFreqExternal(1234567.5);
    cfg->setPullups(0x2A);
    cfg->setOutFreqRequested(250000.0);
    cfg->setBlackfinEnabled(true);
    // The space and the letter outside ASCII test that the path survives the settings file.
    cfg->setBlackfinFirmFile(QStringLiteral("/opt/firm/dsp ü.ldr"));
    cfg->outSyncSetRamMode(OutSyncRamModeCycle);
    cfg->outSyncDacChEnable(1, true);
    cfg->outSyncDacSetSignal(1, QSharedPointer<DacSignal>(new DacSignalSin(2.5, 0.5, 1000.0, 90.0, true)));
    DacPreset dp{OutSyncPresetValue, -1.25};
    cfg->outSyncDacSetPreset(1, dp);
    cfg->outSyncDigChEnable(3, true);
    DigPreset gp{OutSyncPresetNoChange, 1};
    cfg->outSyncDigSetPreset(3, gp);
    // Must come after the setters, because it computes the derived rates from them. Those rates
    // are part of what compareConfigs() checks.
    cfg->updateConfig();
    return cfg;
}

void saveUnder(const kestoConfig &cfg, const QString &key)
{
    // The settings object lives only in this function; its destructor writes pending changes, so
    // later readers find the values.
    QSettings set;
    set.beginGroup(QStringLiteral("Devices"));
    cfg.saveConfig(set, key);
}

// Loads through the file on disk: a copy under a new name is parsed afresh,
// so values come back as the stored text, not as cached typed values.
void loadFrom(kestoConfig &cfg, const QString &key)
{
    // The counter gives each copy its own name. QFile::copy() does not overwrite an existing file,
    // and a name used before could be served from the cache of QSettings.
    static int copies = 0;
    QString path;
    {
        QSettings set;
        // Pending changes must be on disk before the file is copied, or the copy would miss them.
        set.sync();
        path = set.fileName();
    }
    const QString copy = TavrixTest::homeDir() + QStringLiteral("/copy-%1.conf").arg(++copies);
    QVERIFY(QFile::copy(path, copy));
    QSettings set(copy, QSettings::NativeFormat);
    set.beginGroup(QStringLiteral("Devices"));
    cfg.loadConfig(set, key);
}

void setStored(const QString &key, const QVariant &value)
{
    // Keys are relative to the entry "dev", so a test has to save its configuration under that
    // name before changing single values.
    QSettings set;
    set.setValue(QStringLiteral("Devices/dev/") + key, value);
}

void removeStored(const QString &key)
{
    QSettings set;
    // Removing a key makes it absent, which is not the same to the loader as an empty or zero
    // value.
    set.remove(QStringLiteral("Devices/dev/") + key);
}

// Compares the set values and the rates derived from them. A failed check returns only from this
// helper; the test is marked as failed, but the caller's next lines still run.
void compareConfigs(const kestoConfig &a, const kestoConfig &b)
{
    for (int ch = 0; ch < 32; ++ch) {
        QCOMPARE(a.adcChEnabled(ch), b.adcChEnabled(ch));
        QCOMPARE(a.adcChMode(ch), b.adcChMode(ch));
        QCOMPARE(a.adcChRangeNum(ch), b.adcChRangeNum(ch));
        QCOMPARE(a.adcChAvg(ch), b.adcChAvg(ch));
    }
    QCOMPARE(a.freqAdc(), b.freqAdc());
    QCOMPARE(a.freqCh(), b.freqCh());
    QCOMPARE(a.useMaxChFreq(), b.useMaxChFreq());
    QCOMPARE(a.adcFreq(), b.adcFreq());
    QCOMPARE(a.adcChFreq(), b.adcChFreq());
    QCOMPARE(a.syncFreqMode(), b.syncFreqMode());
    QCOMPARE(a.syncStartMode(), b.syncStartMode());
    QCOMPARE(a.refFreqInternal(), b.refFreqInternal());
    QCOMPARE(a.refFreqExternal(), b.refFreqExternal());
    QCOMPARE(a.pullups(), b.pullups());
    QCOMPARE(a.outFreqRequested(), b.outFreqRequested());
    QCOMPARE(a.outSyncGenFreq(), b.outSyncGenFreq());
    QCOMPARE(a.dinFreq(), b.dinFreq());
    QCOMPARE(a.blackfinEnabled(), b.blackfinEnabled());
    QCOMPARE(a.blackfinFirmFile(), b.blackfinFirmFile());
    QCOMPARE(a.outSyncRamMode(), b.outSyncRamMode());
    QCOMPARE(a.outSyncDacChCnt(), b.outSyncDacChCnt());
    // The counts were compared just before, and a mismatch would have returned, so every index is
    // valid in both configurations.
    for (int ch = 0; ch < a.outSyncDacChCnt(); ++ch) {
        const DacChParams &pa = a.outSyncDacChParams(ch);
        const DacChParams &pb = b.outSyncDacChParams(ch);
        QCOMPARE(pa.enabled, pb.enabled);
        QCOMPARE(pa.preset.type, pb.preset.type);
        QCOMPARE(pa.preset.value, pb.preset.value);
        QCOMPARE(pa.signal.isNull(), pb.signal.isNull());
        if (pa.signal) {
            QCOMPARE(pa.signal->typeName(), pb.signal->typeName());
            QCOMPARE(pa.signal->signalFreq(), pb.signal->signalFreq());
            // Only sine signals can be compared in detail. A test that sets another DAC signal
            // type would fail at the check of these two pointers.
            auto *sa = dynamic_cast<DacSignalSin *>(pa.signal.data());
            auto *sb = dynamic_cast<DacSignalSin *>(pb.signal.data());
            QVERIFY(sa && sb);
            QCOMPARE(sa->amplitude(), sb->amplitude());
            QCOMPARE(sa->offset(), sb->offset());
            QCOMPARE(sa->phase(), sb->phase());
        }
    }
    QCOMPARE(a.outSyncDigChCnt(), b.outSyncDigChCnt());
    for (int ch = 0; ch < a.outSyncDigChCnt(); ++ch) {
        QCOMPARE(a.outSyncDigChParams(ch).enabled, b.outSyncDigChParams(ch).enabled);
        QCOMPARE(a.outSyncDigChParams(ch).preset.type, b.outSyncDigChParams(ch).preset.type);
        QCOMPARE(a.outSyncDigChParams(ch).preset.value, b.outSyncDigChParams(ch).preset.value);
    }
}

QString warningText(const QString &msg)
{
    // Builds the full text as it reaches the log. It fits only configurations stored under "dev".
    return QStringLiteral("Load config (device kesto, key dev): ") + msg;
}

} // namespace

class TestKestoConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaults();
    void setterLimits();
    void refFreqAndExternalStart_data();
    void refFreqAndExternalStart();
    void adcAdjustFreqLimitsByAveraging();
    void derivedRatesFromCalculators();
    void cloneIsFullCopy();
    void saveLoadRoundTrip();
    void savedLayout();
    void loadsOnOtherModel();
    void garbageKeepsValueAndWarns_data();
    void garbageKeepsValueAndWarns();
    void missingKeysTakeDefaults();
    void channelArraySizes_data();
    void channelArraySizes();
};

void TestKestoConfig::initTestCase()
{
    // Fixes the number format, so that the stored and compared texts do not depend on the machine.
    QLocale::setDefault(QLocale::c());
}

void TestKestoConfig::init()
{
    TavrixTest::clearSettings();
}

void TestKestoConfig::defaults()
{
    kestoConfig cfg;
    QCOMPARE(cfg.configDevTypeName(), QString("kesto"));
    QCOMPARE(cfg.adcConfig(), static_cast<const DevAdcConfig *>(&cfg));
    QCOMPARE(cfg.outSyncConfig(), static_cast<const DevOutSyncConfig *>(&cfg));
    for (int ch = 0; ch < 32; ++ch)
        QCOMPARE(cfg.adcChAvg(ch), 1);
    QCOMPARE(cfg.syncFreqMode(), 0);
    QCOMPARE(cfg.syncStartMode(), 0);
    QCOMPARE(cfg.refFreqInternal(), 2000000u);
    QCOMPARE(cfg.refFreqExternal(), 0.0);
    // With frequency mode 0 the reference is the internal one, so the external value of 0 plays no
    // part.
    QCOMPARE(cfg.refFreq(), 2000000.0);
    QCOMPARE(cfg.pullups(), 0u);
    QCOMPARE(cfg.outFreqRequested(), 1000000.0);
    QCOMPARE(cfg.outSyncGenFreq(), 1000000.0);
    QCOMPARE(cfg.dinFreq(), 2000000.0);
    QVERIFY(!cfg.blackfinEnabled());
    QVERIFY(cfg.blackfinFirmFile().isEmpty());
    QVERIFY(!cfg.adcExternalStart());
    // Sized for the family default: two DACs and sixteen digital lines.
    QCOMPARE(cfg.outSyncDacChCnt(), 2);
    QCOMPARE(cfg.outSyncDigChCnt(), 16);
    QVERIFY(cfg.outSyncRamModeConfigurable());
}

void TestKestoConfig::setterLimits()
{
    kestoConfig cfg;
    cfg.setRefFreqExternal(1500000.0);
    QCOMPARE(cfg.refFreqExternal(), 1500000.0);
    // A value above the limit is ignored and not cut down, so the earlier 1500000 stays. The
    // setter accepts 1500000 itself, whereas loading refuses it.
    cfg.setRefFreqExternal(2000000.0);
    QCOMPARE(cfg.refFreqExternal(), 1500000.0);
    cfg.setRefFreqExternal(10.0);
    QCOMPARE(cfg.refFreqExternal(), 10.0);

    // Averaging behaves differently from the external frequency: values out of range are moved to
    // the nearest limit, so -3 becomes 0 and 129 becomes 128.
    cfg.adcSetChAvg(0, -3);
    QCOMPARE(cfg.adcChAvg(0), 0);
    cfg.adcSetChAvg(1, 129);
    QCOMPARE(cfg.adcChAvg(1), 128);
    cfg.adcSetChAvg(2, 64);
    QCOMPARE(cfg.adcChAvg(2), 64);
    // Channel numbers outside the table change nothing.
    cfg.adcSetChAvg(32, 5);
    cfg.adcSetChAvg(-1, 5);
    QCOMPARE(cfg.adcChAvg(31), 1);
}

// Frequency mode 0 selects the internal reference of 1500000 and the other modes tested select the
// external 700000. The start counts as external as soon as either of the two modes is not 0.
void TestKestoConfig::refFreqAndExternalStart_data()
{
    QTest::addColumn<int>("freqMode");
    QTest::addColumn<int>("startMode");
    QTest::addColumn<double>("ref");
    QTest::addColumn<bool>("external");

    QTest::newRow("internal") << 0 << 0 << 1500000.0 << false;
    QTest::newRow("start by edge") << 0 << 3 << 1500000.0 << true;
    QTest::newRow("clock from master") << 1 << 0 << 700000.0 << true;
    QTest::newRow("clock by edge") << 6 << 7 << 700000.0 << true;
}

void TestKestoConfig::refFreqAndExternalStart()
{
    QFETCH(int, freqMode);
    QFETCH(int, startMode);
    QFETCH(double, ref);
    QFETCH(bool, external);

    kestoConfig cfg;
    cfg.setRefFreqInternal(1500000);
    cfg.setRefFreqExternal(700000.0);
    cfg.setSyncFreqMode(freqMode);
    cfg.setSyncStartMode(startMode);
    QCOMPARE(cfg.refFreq(), ref);
    QCOMPARE(cfg.adcExternalStart(), external);
}

void TestKestoConfig::adcAdjustFreqLimitsByAveraging()
{
    kestoConfig cfg;
    // An external clock mode makes the 1 MHz set below the reference for the calculation.
    cfg.setSyncFreqMode(kestoConfig::SyncExtMaster);
    cfg.setRefFreqExternal(1000000.0);
    cfg.setAdcChEnabled(0, true);
    cfg.setAdcChEnabled(4, true);
    cfg.setAdcChEnabled(9, true);
    cfg.adcSetChAvg(0, 4);
    cfg.adcSetChAvg(4, 8);
    cfg.adcSetChAvg(9, 2);
    cfg.adcSetChAvg(20, 128); // disabled: does not limit
    cfg.updateConfig();

    double adc = 2000000.0;
    double ch = 0.0;
    cfg.adcAdjustFreq(&adc, &ch);

    // The largest average among the enabled channels sets the limit: 1000000 / 8 = 125000. Channel
    // 20 with 128 is disabled; if it counted, the limit would be 7812.5.
    double expAdc = 1000000.0 / 8;
    double expCh = 0.0;
    // The library rounds the limited rate to one it can reach with three channels. The
    // configuration must give the same pair of numbers.
    QCOMPARE(Kesto_CalcAdcFreq(1000000.0, 3, &expAdc, &expCh, 0), 0);
    QCOMPARE(adc, expAdc);
    QCOMPARE(ch, expCh);
    QVERIFY(adc <= 125000.0);

    // A rate below the limit is only rounded to an achievable one.
    adc = 50000.0;
    ch = 0.0;
    cfg.adcAdjustFreq(&adc, &ch);
    expAdc = 50000.0;
    expCh = 0.0;
    Kesto_CalcAdcFreq(1000000.0, 3, &expAdc, &expCh, 0);
    QCOMPARE(adc, expAdc);

    // Through updateConfig the achieved rates become the configuration's.
    cfg.setFreqAdc(2000000.0);
    cfg.updateConfig();
    QVERIFY(cfg.adcFreq() <= 125000.0);
    QVERIFY(cfg.adcFreq() > 0);
}

void TestKestoConfig::derivedRatesFromCalculators()
{
    kestoConfig cfg;
    cfg.setRefFreqInternal(1500000);
    cfg.setOutFreqRequested(333333.0);
    cfg.updateConfig();

    // The library gets the same inputs as the configuration and supplies the expected rates, so
    // the test repeats no formula. The input rate starts from the reference frequency itself.
    double out = 333333.0;
    double din = 1500000.0;
    QCOMPARE(Kesto_CalcOutFreq(1500000.0, &out, 0), 0);
    QCOMPARE(Kesto_CalcDinFreq(1500000.0, &din, 0), 0);
    QCOMPARE(cfg.outSyncGenFreq(), out);
    QCOMPARE(cfg.dinFreq(), din);
    // Rounding changes only the generated rate. The requested value stays as set, so a later
    // update can start from it again.
    QCOMPARE(cfg.outFreqRequested(), 333333.0);
}

void TestKestoConfig::cloneIsFullCopy()
{
    auto cfg = customConfig();
    QSettings set;
    set.beginGroup(QStringLiteral("Devices"));
    cfg->saveConfig(set, QStringLiteral("dev"));
    // Loading is what gives the configuration its key. The copy must take over all values but not
    // this key, so it cannot be mistaken for the stored entry.
    cfg->loadConfig(set, QStringLiteral("dev"));
    QCOMPARE(cfg->key(), QString("dev"));

    std::unique_ptr<DeviceConfig> copy(cfg->clone());
    auto *kc = dynamic_cast<kestoConfig *>(copy.get());
    QVERIFY(kc);
    QVERIFY(kc->key().isEmpty());
    compareConfigs(*cfg, *kc);
}

void TestKestoConfig::saveLoadRoundTrip()
{
    auto orig = customConfig();
    saveUnder(*orig, QStringLiteral("dev"));

    WarningSpy spy;
    // The target starts with defaults, so the custom values found in it later can only have come
    // from the file.
    kestoConfig loaded;
    loadFrom(loaded, QStringLiteral("dev"));
    QCOMPARE(spy.texts, QStringList());
    compareConfigs(*orig, loaded);

    // A default configuration survives the trip as well, without warnings.
    TavrixTest::clearSettings();
    kestoConfig def;
    saveUnder(def, QStringLiteral("dev"));
    // The reverse case: the target is full of custom values, and each compared field must return
    // to its default. The spy is still the same, so its empty list covers both loads.
    loadFrom(*orig, QStringLiteral("dev"));
    QCOMPARE(spy.texts, QStringList());
    compareConfigs(def, *orig);
}

// Key names and numbers form the stored format. Renaming a key or renumbering a mode would make
// existing settings load wrongly, even though a save and load within one build still agreed.
void TestKestoConfig::savedLayout()
{
    auto cfg = customConfig();
    saveUnder(*cfg, QStringLiteral("dev"));

    QSettings set;
    set.beginGroup(QStringLiteral("Devices/dev"));
    QCOMPARE(set.value("configDevTypeName").toString(), QString("kesto"));
    // The sync modes are stored as plain numbers: SyncSyn2Fall is 7 and SyncSyn1Rise is 2.
    QCOMPARE(set.value("SyncFreqMode").toInt(), 7);
    QCOMPARE(set.value("SyncStartMode").toInt(), 2);
    QCOMPARE(set.value("RefFreq").toInt(), 1500000);
    QCOMPARE(set.value("ExtRefFreq").toDouble(), 1234567.5);
    QCOMPARE(set.value("Pullups").toInt(), 0x2A);
    QCOMPARE(set.value("OutFreq").toDouble(), 250000.0);
    QCOMPARE(set.value("BlackfinEnable").toBool(), true);
    QCOMPARE(set.value("BlackfinFirmFile").toString(), QString("/opt/firm/dsp ü.ldr"));
    QCOMPARE(set.value("OutMode").toInt(), 0);
    const int n = set.beginReadArray("Adc/Channels");
    QCOMPARE(n, 32);
    // The index counts from 0 here, though the entry is stored as number 8. Channel 7 has average
    // 7 * 5 = 35 and is enabled because 7 % 3 is 1.
    set.setArrayIndex(7);
    QCOMPARE(set.value("Avg").toInt(), 35);
    QCOMPARE(set.value("Enabled").toBool(), true);
    set.endArray();
}

void TestKestoConfig::loadsOnOtherModel()
{
    kestoConfig pevorCfg;
    // The saved configuration belongs to a Pevor type and is read below by one set up for a Nuvik
    // type. Shared values such as pull-ups and start mode must pass between them without a
    // warning.
    pevorCfg.updateDevTypeInfo(PevorTypeInfo::typeInfoXXD());
    pevorCfg.setPullups(0x11);
    pevorCfg.setSyncStartMode(6);
    saveUnder(pevorCfg, QStringLiteral("dev"));

    WarningSpy spy;
    kestoConfig nuvikCfg;
    nuvikCfg.updateDevTypeInfo(NuvikTypeInfo::typeInfoPEUDI());
    loadFrom(nuvikCfg, QStringLiteral("dev"));
    QCOMPARE(spy.texts, QStringList());
    QCOMPARE(nuvikCfg.pullups(), 0x11u);
    QCOMPARE(nuvikCfg.syncStartMode(), 6);
}

void TestKestoConfig::garbageKeepsValueAndWarns_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("warning");

    // The channel number in the text counts from 1, like the stored entry, so entry 4 is channel
    // index 3.
    const QString avg = QStringLiteral("Invalid channel 4 average value");
    const QString freqMode = QStringLiteral("Invalid sync frequency mode");
    const QString startMode = QStringLiteral("Invalid sync start mode");
    const QString ref = QStringLiteral("Invalid internal reference frequency value");
    const QString ext = QStringLiteral("Invalid external reference frequency value");
    const QString out = QStringLiteral("Invalid output frequency value");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    QTest::newRow("avg text") << "Adc/Channels/4/Avg" << QVariant("many") << avg;
    QTest::newRow("avg above") << "Adc/Channels/4/Avg" << QVariant(129) << avg;
    QTest::newRow("avg negative") << "Adc/Channels/4/Avg" << QVariant(-1) << avg;
    // A fraction is refused and not rounded to a whole number.
    QTest::newRow("avg fraction") << "Adc/Channels/4/Avg" << QVariant("2.5") << avg;
    QTest::newRow("freq mode 8") << "SyncFreqMode" << QVariant(8) << freqMode;
    QTest::newRow("freq mode negative") << "SyncFreqMode" << QVariant(-1) << freqMode;
    QTest::newRow("freq mode list") << "SyncFreqMode" << QVariant(QStringList{"1", "2"}) << freqMode;
    QTest::newRow("start mode text") << "SyncStartMode" << QVariant("edge") << startMode;
    // The number is too large for an int and must be refused, not cut down to some valid mode.
    QTest::newRow("start mode huge") << "SyncStartMode" << QVariant("99999999999999") << startMode;
    // 1500000 and 2000000 are both accepted elsewhere in these tests, yet a value between them is
    // not: the internal reference takes particular values and not a range.
    QTest::newRow("ref 1.8 MHz") << "RefFreq" << QVariant(1800000) << ref;
    QTest::newRow("ref text") << "RefFreq" << QVariant("fast") << ref;
    // A NaN is neither below nor above any limit, so a simple range comparison could let it
    // through. The rows cover it both as a number and as text.
    QTest::newRow("ref nan") << "RefFreq" << QVariant(nan) << ref;
    QTest::newRow("ext at limit") << "ExtRefFreq" << QVariant(1500000.0) << ext;
    QTest::newRow("ext negative") << "ExtRefFreq" << QVariant(-10.0) << ext;
    QTest::newRow("ext nan") << "ExtRefFreq" << QVariant("nan") << ext;
    QTest::newRow("ext inf") << "ExtRefFreq" << QVariant(inf) << ext;
    QTest::newRow("out zero") << "OutFreq" << QVariant(0.0) << out;
    // The largest output frequency is 1000000, so half a hertz more is already refused.
    QTest::newRow("out above max") << "OutFreq" << QVariant(1000000.5) << out;
    QTest::newRow("out negative") << "OutFreq" << QVariant(-5) << out;
    QTest::newRow("out text") << "OutFreq" << QVariant("1 MHz") << out;
    QTest::newRow("out inf") << "OutFreq" << QVariant("inf") << out;
}

void TestKestoConfig::garbageKeepsValueAndWarns()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, warning);

    auto orig = customConfig();
    saveUnder(*orig, QStringLiteral("dev"));
    // The bad value is written after the save, so it is the one entry that differs from a good
    // file.
    setStored(key, value);

    // The configuration being loaded into already holds the saved values, so
    // the value that fails its check must stay as it was.
    std::unique_ptr<DeviceConfig> target(orig->clone());
    auto *cfg = static_cast<kestoConfig *>(target.get());
    WarningSpy spy;
    loadFrom(*cfg, QStringLiteral("dev"));
    // Exactly one warning is expected: the bad entry is reported, and the other entries still load
    // quietly.
    QCOMPARE(spy.texts, QStringList{warningText(warning)});
    compareConfigs(*orig, *cfg);
}

void TestKestoConfig::missingKeysTakeDefaults()
{
    auto orig = customConfig();
    saveUnder(*orig, QStringLiteral("dev"));
    for (const char *k : {"SyncFreqMode", "SyncStartMode", "RefFreq", "ExtRefFreq", "Pullups", "OutFreq",
                          "BlackfinEnable", "BlackfinFirmFile", "Adc/Channels/2/Avg"})
        removeStored(QString::fromLatin1(k));

    WarningSpy spy;
    loadFrom(*orig, QStringLiteral("dev"));
    // Only the missing external reference fails its check: its default lies
    // on the excluded limit, so the value held before stays.
    QCOMPARE(spy.texts, QStringList{warningText("Invalid external reference frequency value")});
    QCOMPARE(orig->syncFreqMode(), 0);
    QCOMPARE(orig->syncStartMode(), 0);
    QCOMPARE(orig->refFreqInternal(), 2000000u);
    QCOMPARE(orig->refFreqExternal(), 1234567.5);
    QCOMPARE(orig->pullups(), 0u);
    QCOMPARE(orig->outFreqRequested(), 1000000.0);
    QVERIFY(!orig->blackfinEnabled());
    QVERIFY(orig->blackfinFirmFile().isEmpty());
    // Stored array entries count from 1: entry 2 is channel 1.
    QCOMPARE(orig->adcChAvg(1), 1);
    // Channel 2 is stored as entry 3 and was not removed, so it keeps 2 * 5 = 10. A slip by one in
    // the numbering would fail here or in the line before.
    QCOMPARE(orig->adcChAvg(2), 10);
}

// The size key of the array may disagree with the 32 channels or with the entries present. None of
// these cases may cause a warning or touch a channel beyond the table.
void TestKestoConfig::channelArraySizes_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("short") << 5;
    QTest::newRow("long") << 40;
    QTest::newRow("huge size key") << 2000000000;
    QTest::newRow("negative size key") << -3;
}

void TestKestoConfig::channelArraySizes()
{
    QFETCH(int, size);

    {
        // The settings object is limited to this block, so it has written its values before
        // loadFrom() copies the file.
        QSettings set;
        set.beginGroup(QStringLiteral("Devices/dev"));
        set.setValue("configDevTypeName", "kesto");
        set.beginWriteArray("Adc/Channels");
        // At most 40 entries are written, even when the size key claims two billion, and none for
        // a negative size.
        for (int i = 0; i < qBound(0, size, 40); ++i) {
            set.setArrayIndex(i);
            set.setValue("Avg", 7);
        }
        set.endArray();
        // Set after endArray(), which stores a count of its own and would otherwise replace this
        // one.
        set.setValue("Adc/Channels/size", size);
        // A missing external reference would produce a warning of its own and spoil the check for
        // none; a stored 0 does not.
        set.setValue("ExtRefFreq", 0.0);
    }

    auto cfg = customConfig();
    WarningSpy spy;
    loadFrom(*cfg, QStringLiteral("dev"));
    QCOMPARE(spy.texts, QStringList());
    // The expected count ends at the 32 channels: for size 5 channels 0 to 4 get 7 and the others
    // the default 1, and for 40 all 32 get 7. The custom averages held before must not remain.
    const int stored = qBound(0, size, 32);
    for (int ch = 0; ch < 32; ++ch)
        QCOMPARE(cfg->adcChAvg(ch), ch < stored ? 7 : 1);
}

// Runs without a GUI. The generated code for the Q_OBJECT class above has to be included here
// because the class is declared in a source file.
QTEST_GUILESS_MAIN(TestKestoConfig)
#include "tst_kestoconfig.moc"
