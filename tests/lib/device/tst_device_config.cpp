/*
 * Tests the ADC configuration: its defaults, the layout it is stored in, how damaged or partial
 * settings are repaired on load, and the rates derived from it. Typically a test writes a group
 * under Key, damages it, loads it into another object and compares through getters or a Snapshot.
 * Setters change the requested values; the enabled channel list and the actual rates follow when
 * updateConfig runs, and a load refreshes the list too. Tests share one settings store, so init
 * clears it before each test function and data row.
 */
#include "support/testsettings.h"
#include "support/fakedevices.h"
#include "support/logspy.h"

#include "core/units.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QtTest>

#include <limits>

using namespace Tavrix;

namespace {

// Tests below also spell this group out in paths such as dev/Extra, so both have to change
// together.
const QString Key = QStringLiteral("dev");

// Every stored field of the test configuration, for whole-value comparison.
struct Snapshot
{
    QVector<bool> enabled;
    QVector<int> modes;
    QVector<int> ranges;
    double freqAdc;
    double freqCh;
    bool useMax;
    int extra;

    // Holds the requested values, not the derived rates or the key, so a test that cares about the
    // key checks it separately.
    explicit Snapshot(const Fake::Config &c)
        : freqAdc(c.freqAdc()), freqCh(c.freqCh()), useMax(c.useMaxChFreq()), extra(c.extra)
    {
        for (int ch = 0; ch < 32; ++ch) {
            enabled << c.adcChEnabled(ch);
            modes << c.adcChMode(ch);
            ranges << c.adcChRangeNum(ch);
        }
    }
    // Doubles are compared with ==, so a round trip must return the exact value, not one that is
    // merely close.
    bool operator==(const Snapshot &o) const
    {
        return enabled == o.enabled && modes == o.modes && ranges == o.ranges && freqAdc == o.freqAdc &&
               freqCh == o.freqCh && useMax == o.useMax && extra == o.extra;
    }
};

// Loads the group Key through a fresh settings object, so values come from the file.
void loadFromFile(Fake::Config &cfg)
{
    QSettings set;
    cfg.loadConfig(set, Key);
}

void writeDefaultGroup()
{
    // Clearing first leaves the default group as the sole content. The QSettings destructor writes
    // pending changes, so they are stored before a test opens its own object.
    QSettings set;
    set.clear();
    Fake::Config().saveConfig(set, Key);
}

} // namespace

class TstDeviceConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() { TavrixTest::clearSettings(); }

    void defaults();
    void roundTripThroughFile();
    void storedLayout();
    void missingKeyChangesNothing();
    void otherDeviceTypeIsRefused();
    void loadWarningNamesTypeAndKey();
    void cloneHasNoKey();
    void loadRules_data();
    void loadRules();
    void channelArraySizes_data();
    void channelArraySizes();
    void garbageFileLoadsDefaults();
    void enabledChannelsAndDerivedValues();
    void rateUpdate_data();
    void rateUpdate();
};

void TstDeviceConfig::defaults()
{
    Fake::Config cfg;
    for (int ch = 0; ch < 32; ++ch)
        QCOMPARE(cfg.adcChEnabled(ch), ch == 0);
    // The enabled list and adcFreq are derived, so updateConfig has to run before they are read;
    // the channel flags above can be read at once.
    cfg.updateConfig();
    QCOMPARE(cfg.adcEnabledChannels(), QVector<int>{0});
    QCOMPARE(cfg.freqAdc(), 2000000.0);
    QCOMPARE(cfg.freqCh(), 0.0);
    QVERIFY(cfg.useMaxChFreq());
    QCOMPARE(cfg.adcFreq(), 2000000.0);
    for (int ch = 0; ch < 32; ++ch) {
        QCOMPARE(cfg.adcChMode(ch), 0);
        QCOMPARE(cfg.adcChRangeNum(ch), 0);
    }
    QVERIFY(cfg.key().isEmpty());
}

void TstDeviceConfig::roundTripThroughFile()
{
    Fake::Config saved;
    for (int ch = 0; ch < 32; ++ch) {
        // Channels 1, 4 and so on up to 31 stay off. That is 11 of 32, which leaves the 21 enabled
        // channels checked at the end.
        saved.setAdcChEnabled(ch, ch % 3 != 1);
        saved.setAdcChRangeNum(ch, ch % 6);
        // Loading accepts mode 1 just below channel 16, so the upper half alternates between 0 and
        // 2 and comes back unchanged.
        saved.setAdcChMode(ch, ch < 16 ? ch % 3 : (ch % 2) * 2);
    }
    // Both rates lie within the load limits, 2000000 for the ADC and the ADC rate for the channel.
    // 1000.0 / 3.0 has no short decimal form, so it shows whether the stored text keeps full
    // precision.
    saved.setFreqAdc(1234567.125);
    saved.setFreqCh(1000.0 / 3.0);
    saved.setUseMaxChFreq(false);
    saved.extra = -12;
    {
        QSettings set;
        QVERIFY(saved.saveConfig(set, Key).isSuccess());
        // sync forces the write, so status() can report a failure and the file can be looked for
        // on disk.
        set.sync();
        QCOMPARE(set.status(), QSettings::NoError);
        QVERIFY(QFile::exists(set.fileName()));
    }

    Fake::Config loaded;
    loadFromFile(loaded);
    QVERIFY(Snapshot(loaded) == Snapshot(saved));
    QCOMPARE(loaded.key(), Key);
    QCOMPARE(loaded.adcEnabledChannels().size(), 21);
}

void TstDeviceConfig::storedLayout()
{
    QSettings set;
    Fake::Config cfg;
    cfg.setAdcChEnabled(31, true);
    cfg.saveConfig(set, Key);
    QCOMPARE(set.value(QStringLiteral("dev/configDevTypeName")).toString(), QStringLiteral("Testo"));
    QCOMPARE(set.value(QStringLiteral("dev/Adc/Channels/size")).toInt(), 32);
    // QSettings counts array entries from 1, so channel 31 is stored as entry 32.
    QCOMPARE(set.value(QStringLiteral("dev/Adc/Channels/32/Enabled")).toBool(), true);
    QCOMPARE(set.value(QStringLiteral("dev/Adc/Channels/1/Mode")).toInt(), 0);
    QCOMPARE(set.value(QStringLiteral("dev/Adc/Channels/1/Range")).toInt(), 0);
    QCOMPARE(set.value(QStringLiteral("dev/Adc/FreqAdc")).toDouble(), 2000000.0);
    QCOMPARE(set.value(QStringLiteral("dev/Adc/FreqCh")).toDouble(), 0.0);
    QCOMPARE(set.value(QStringLiteral("dev/Adc/UseMaxFreqCh")).toBool(), true);
}

void TstDeviceConfig::missingKeyChangesNothing()
{
    writeDefaultGroup();
    Fake::Config cfg;
    cfg.extra = 3;
    cfg.setAdcChEnabled(4, true);
    const Snapshot before(cfg);
    QSettings set;
    // An absent group is no error: the load succeeds, leaves the values alone and does not take
    // over the key.
    QVERIFY(cfg.loadConfig(set, QStringLiteral("other")).isSuccess());
    QVERIFY2(cfg.loadConfig(set, QStringLiteral("DEV")).isSuccess(), "group names compare exactly");
    QVERIFY(Snapshot(cfg) == before);
    QVERIFY(cfg.key().isEmpty());
}

void TstDeviceConfig::otherDeviceTypeIsRefused()
{
    writeDefaultGroup();
    {
        QSettings set;
        set.setValue(QStringLiteral("dev/configDevTypeName"), QStringLiteral("Other"));
        // The stored 1 differs from the default 7, so the snapshot would change if values were
        // read in spite of the foreign type name.
        set.setValue(QStringLiteral("dev/Extra"), 1);
    }
    Fake::Config cfg;
    const Snapshot before(cfg);
    TavrixTest::LogSpy spy;
    loadFromFile(cfg);
    QVERIFY(Snapshot(cfg) == before);
    QCOMPARE(spy.texts(LogLevel::LevelWarning),
             QStringList{QStringLiteral("Found configuration for invalid device type: expected Testo, found Other")});
}

void TstDeviceConfig::loadWarningNamesTypeAndKey()
{
    writeDefaultGroup();
    QSettings().setValue(QStringLiteral("dev/Extra"), QStringLiteral("many"));
    Fake::Config cfg;
    TavrixTest::LogSpy spy;
    loadFromFile(cfg);
    // No number can be read from the stored text, so extra stays at 7 and a warning is logged. Its
    // record has error code 0.
    QCOMPARE(cfg.extra, 7);
    QCOMPARE(spy.texts(LogLevel::LevelWarning),
             QStringList{QStringLiteral("Load config (device Testo, key dev): Invalid extra value")});
    QVERIFY(!spy.records.first()->err().code());
}

void TstDeviceConfig::cloneHasNoKey()
{
    writeDefaultGroup();
    Fake::Config cfg;
    loadFromFile(cfg);
    QCOMPARE(cfg.key(), Key);
    QScopedPointer<DeviceConfig> copy(cfg.clone());
    // If a clone kept the key, saving it with an empty key would overwrite the group of the
    // original.
    QVERIFY(copy->key().isEmpty());

    // An empty key saves under the key last loaded from.
    cfg.extra = 11;
    QSettings set;
    cfg.saveConfig(set, QString());
    QCOMPARE(set.value(QStringLiteral("dev/Extra")).toInt(), 11);
}

// Each row replaces or removes one key of a default group and gives the value expected after
// loading. Entry numbers in the path are one above ch, so Channels/6 belongs to channel 5.
void TstDeviceConfig::loadRules_data()
{
    QTest::addColumn<QString>("key");    // below "dev/Adc"
    QTest::addColumn<QVariant>("value"); // invalid: the key is removed
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("ch");
    // An ADC rate must be above 0 and at most 2000000, otherwise it becomes 2000000. A channel
    // rate may equal the ADC rate, but 2000001, negative and non-finite values become 0. A missing
    // or unreadable flag falls back to false for a channel and to true for the maximum rate.
    QTest::addColumn<QVariant>("expected");

    // A range outside 0 to 5, or one that is not a whole number, becomes 0. Mode 1 is valid below
    // channel 16, so channel 5 keeps it and channel 20 gets 0. A missing mode counts as 1, giving
    // 1 for channel 5 but 0 for channel 16, whereas an unreadable one gives 0.
    const QVariant missing;
    // QTestData cannot be copied, so the lambda returns its address and the rows dereference it to
    // stream their columns.
    auto row = [](const char *name) { return &QTest::newRow(name); };
    *row("range kept") << "Channels/6/Range" << QVariant("5") << "range" << 5 << QVariant(5);
    *row("range = count") << "Channels/6/Range" << QVariant("6") << "range" << 5 << QVariant(0);
    *row("range negative") << "Channels/6/Range" << QVariant("-1") << "range" << 5 << QVariant(0);
    *row("range text") << "Channels/6/Range" << QVariant("two") << "range" << 5 << QVariant(0);
    *row("range fraction") << "Channels/6/Range" << QVariant("1.5") << "range" << 5 << QVariant(0);
    *row("range huge") << "Channels/6/Range" << QVariant("99999999999999") << "range" << 5 << QVariant(0);
    *row("range missing") << "Channels/6/Range" << missing << "range" << 5 << QVariant(0);
    *row("mode diff ch 5") << "Channels/6/Mode" << QVariant("1") << "mode" << 5 << QVariant(1);
    *row("mode diff ch 20") << "Channels/21/Mode" << QVariant("1") << "mode" << 20 << QVariant(0);
    *row("mode zero ch 20") << "Channels/21/Mode" << QVariant("2") << "mode" << 20 << QVariant(2);
    *row("mode 3") << "Channels/6/Mode" << QVariant("3") << "mode" << 5 << QVariant(0);
    *row("mode negative") << "Channels/6/Mode" << QVariant("-1") << "mode" << 5 << QVariant(0);
    *row("mode text") << "Channels/6/Mode" << QVariant("diff") << "mode" << 5 << QVariant(0);
    *row("mode missing ch 5") << "Channels/6/Mode" << missing << "mode" << 5 << QVariant(1);
    *row("mode missing ch 16") << "Channels/17/Mode" << missing << "mode" << 16 << QVariant(0);
    *row("enabled true") << "Channels/6/Enabled" << QVariant("true") << "enabled" << 5 << QVariant(true);
    *row("enabled missing") << "Channels/1/Enabled" << missing << "enabled" << 0 << QVariant(false);
    *row("enabled garbage") << "Channels/6/Enabled" << QVariant("yes please") << "enabled" << 5 << QVariant(false);
    *row("freqAdc kept") << "FreqAdc" << QVariant("1000000.5") << "freqAdc" << 0 << QVariant(1000000.5);
    *row("freqAdc above max") << "FreqAdc" << QVariant("3e6") << "freqAdc" << 0 << QVariant(2e6);
    *row("freqAdc zero") << "FreqAdc" << QVariant("0") << "freqAdc" << 0 << QVariant(2e6);
    *row("freqAdc negative") << "FreqAdc" << QVariant("-10") << "freqAdc" << 0 << QVariant(2e6);
    *row("freqAdc nan") << "FreqAdc" << QVariant("nan") << "freqAdc" << 0 << QVariant(2e6);
    *row("freqAdc inf") << "FreqAdc" << QVariant("inf") << "freqAdc" << 0 << QVariant(2e6);
    *row("freqAdc text") << "FreqAdc" << QVariant("fast") << "freqAdc" << 0 << QVariant(2e6);
    *row("freqAdc missing") << "FreqAdc" << missing << "freqAdc" << 0 << QVariant(2e6);
    *row("freqCh kept") << "FreqCh" << QVariant("1000") << "freqCh" << 0 << QVariant(1000.0);
    *row("freqCh equal to freqAdc") << "FreqCh" << QVariant("2e6") << "freqCh" << 0 << QVariant(2e6);
    *row("freqCh above freqAdc") << "FreqCh" << QVariant("2000001") << "freqCh" << 0 << QVariant(0.0);
    *row("freqCh negative") << "FreqCh" << QVariant("-1") << "freqCh" << 0 << QVariant(0.0);
    *row("freqCh nan") << "FreqCh" << QVariant("nan") << "freqCh" << 0 << QVariant(0.0);
    *row("freqCh -inf") << "FreqCh" << QVariant("-inf") << "freqCh" << 0 << QVariant(0.0);
    *row("freqCh missing") << "FreqCh" << missing << "freqCh" << 0 << QVariant(0.0);
    *row("useMax false") << "UseMaxFreqCh" << QVariant("false") << "useMax" << 0 << QVariant(false);
    *row("useMax missing") << "UseMaxFreqCh" << missing << "useMax" << 0 << QVariant(true);
    *row("useMax garbage") << "UseMaxFreqCh" << QVariant("perhaps") << "useMax" << 0 << QVariant(true);
}

void TstDeviceConfig::loadRules()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, field);
    QFETCH(int, ch);
    QFETCH(QVariant, expected);

    writeDefaultGroup();
    {
        QSettings set;
        const QString full = QStringLiteral("dev/Adc/") + key;
        if (value.isValid())
            set.setValue(full, value);
        else
            set.remove(full);
    }

    // Start from values that differ from every expected result.
    Fake::Config cfg;
    for (int i = 0; i < 32; ++i) {
        // In the flag rows this is the opposite of the expected value, so a load that skipped the
        // flag would be caught.
        cfg.setAdcChEnabled(i, !expected.toBool());
        cfg.setAdcChRangeNum(i, 3);
        cfg.setAdcChMode(i, 2);
    }
    cfg.setFreqAdc(5);
    cfg.setFreqCh(4);
    cfg.setUseMaxChFreq(!expected.toBool());

    TavrixTest::LogSpy spy;
    loadFromFile(cfg);
    // The ADC part repairs bad values silently, unlike a bad Extra, which logs a warning.
    QVERIFY2(spy.texts(LogLevel::LevelWarning).isEmpty(), "the ADC part reports nothing");

    if (field == QLatin1String("range"))
        QCOMPARE(cfg.adcChRangeNum(ch), expected.toInt());
    else if (field == QLatin1String("mode"))
        QCOMPARE(cfg.adcChMode(ch), expected.toInt());
    else if (field == QLatin1String("enabled"))
        QCOMPARE(cfg.adcChEnabled(ch), expected.toBool());
    else if (field == QLatin1String("freqAdc"))
        QCOMPARE(cfg.freqAdc(), expected.toDouble());
    else if (field == QLatin1String("freqCh"))
        QCOMPARE(cfg.freqCh(), expected.toDouble());
    else if (field == QLatin1String("useMax"))
        QCOMPARE(cfg.useMaxChFreq(), expected.toBool());
    else
        QFAIL("unknown field");
}

void TstDeviceConfig::channelArraySizes_data()
{
    QTest::addColumn<QString>("size");
    // The size column is the stored entry count, this one the number of entries that exist. An
    // empty size means that no size key is written.
    QTest::addColumn<int>("written");
    QTest::addColumn<QVector<int>>("enabled");

    // Stored entries are all enabled; what is enabled afterwards shows what was read.
    QVector<int> first32;
    for (int i = 0; i < 32; ++i)
        first32 << i;
    QTest::newRow("40 entries: first 32") << "40" << 40 << first32;
    QTest::newRow("3 entries") << "3" << 3 << QVector<int>{0, 1, 2};
    // With no entries to read, channel 0 alone is enabled. What counts is the empty array, not
    // that no channel is on: in loadRules a missing flag in a full array leaves channel 0 off.
    QTest::newRow("0 entries: channel 0") << "0" << 40 << QVector<int>{0};
    QTest::newRow("size missing") << "" << 40 << QVector<int>{0};
    QTest::newRow("size negative") << "-4" << 40 << QVector<int>{0};
    QTest::newRow("size garbage") << "lots" << 40 << QVector<int>{0};
    // The count is cut to 32 channels, and the entries after the second read as missing, hence
    // off.
    QTest::newRow("size huge, 2 written") << "2147483647" << 2 << QVector<int>{0, 1};
}

void TstDeviceConfig::channelArraySizes()
{
    QFETCH(QString, size);
    QFETCH(int, written);
    QFETCH(QVector<int>, enabled);
    {
        QSettings set;
        set.setValue(QStringLiteral("dev/configDevTypeName"), QStringLiteral("Testo"));
        for (int i = 1; i <= written; ++i) {
            set.setValue(QStringLiteral("dev/Adc/Channels/%1/Enabled").arg(i), true);
            set.setValue(QStringLiteral("dev/Adc/Channels/%1/Range").arg(i), 2);
            set.setValue(QStringLiteral("dev/Adc/Channels/%1/Mode").arg(i), 2);
        }
        if (!size.isEmpty())
            set.setValue(QStringLiteral("dev/Adc/Channels/size"), size);
    }
    Fake::Config cfg;
    // Everything starts enabled, so a channel that the load passed over would show up in the list.
    for (int i = 0; i < 32; ++i)
        cfg.setAdcChEnabled(i, true);
    loadFromFile(cfg);
    QCOMPARE(cfg.adcEnabledChannels(), enabled);
    // Entries inside the array but not written read as missing keys: mode 1 below 16.
    bool ok = false;
    // toInt gives 0 for text and for a missing size, while qBound lifts -4 to 0 and cuts 40 to 32.
    const int readCnt = qBound(0, size.toInt(&ok), 32);
    for (int ch = 0; ch < 32; ++ch) {
        // Written entries give range 2 and mode 2. Entries inside the count but not written give
        // range 0 and the mode for a missing key; beyond the count both are 0. With the huge size
        // and 2 written, channel 5 has mode 1 and channel 20 mode 0.
        const bool stored = ch < readCnt && ch < written;
        const int missingMode = ch < readCnt && ch < 16 ? 1 : 0;
        QCOMPARE(cfg.adcChRangeNum(ch), stored ? 2 : 0);
        QCOMPARE(cfg.adcChMode(ch), stored ? 2 : missingMode);
    }
}

void TstDeviceConfig::garbageFileLoadsDefaults()
{
    const QString fileName = QSettings().fileName();
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // In the INI format a backslash inside a key separates groups, so these are the same keys that
    // other tests address with slashes. Extra is valid and must still be read among its bad
    // neighbours.
    QByteArray text = "[dev]\nconfigDevTypeName=Testo\nExtra=1\n"
                      "Adc\\FreqAdc=@Invalid()\nAdc\\FreqCh=1, 2, 3\nAdc\\UseMaxFreqCh=@ByteArray(\\0\\x1)\n"
                      "Adc\\Channels\\size=32\n";
    const char *garbage[] = {"",    "@Invalid()", "nan",  "-inf", "1e400", "0x10", "\"\"", "1, 0",
                             "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x6)", "true", "-0", "\xff\xfe"};
    for (int i = 1; i <= 32; ++i) {
        // The array has 12 strings, dealt out by i modulo 12: entry 1 gets the second one, and
        // entries 9 and 21 both get the tenth, "true".
        const char *g = garbage[i % (sizeof(garbage) / sizeof(*garbage))];
        text += QByteArray("Adc\\Channels\\") + QByteArray::number(i) + "\\Enabled=" + g + "\n";
        text += QByteArray("Adc\\Channels\\") + QByteArray::number(i) + "\\Range=" + g + "\n";
        text += QByteArray("Adc\\Channels\\") + QByteArray::number(i) + "\\Mode=" + g + "\n";
    }
    file.write(text);
    file.close();

    Fake::Config cfg;
    // 50 would be a legal rate, so the 0 expected below proves that the load replaced it when the
    // stored list gave no number.
    cfg.setFreqCh(50);
    loadFromFile(cfg);
    QCOMPARE(cfg.freqAdc(), 2000000.0);
    QCOMPARE(cfg.freqCh(), 0.0);
    QVERIFY(cfg.useMaxChFreq());
    QCOMPARE(cfg.extra, 1);
    for (int ch = 0; ch < 32; ++ch) {
        // These bounds must hold whatever the text was: six ranges, three modes, and no mode 1
        // from channel 16 up.
        QVERIFY(cfg.adcChRangeNum(ch) >= 0 && cfg.adcChRangeNum(ch) < 6);
        QVERIFY(cfg.adcChMode(ch) >= 0 && cfg.adcChMode(ch) <= 2);
        QVERIFY(ch < 16 || cfg.adcChMode(ch) != 1);
    }
    // "true" is the only enabling value among the garbage (entries 9 and 21).
    QCOMPARE(cfg.adcEnabledChannels(), (QVector<int>{8, 20}));
    // Entry 9 holds "true" for range and mode as well. That is no number, so both become 0.
    QCOMPARE(cfg.adcChRangeNum(8), 0);
    QCOMPARE(cfg.adcChMode(8), 0);
    QCOMPARE(cfg.adcChMode(0), 1); // an empty value counts as missing
}

void TstDeviceConfig::enabledChannelsAndDerivedValues()
{
    Fake::Config cfg;
    cfg.setAdcChEnabled(0, false);
    cfg.updateConfig();
    QCOMPARE(cfg.adcEnabledChCnt(), 0);
    // With no channel enabled the rate per channel equals the ADC rate, so the count of 0 must not
    // be used as a divisor.
    QCOMPARE(cfg.adcChFreq(), cfg.adcFreq());
    // The qualified name runs the calculation of DevAdcConfig itself, past any override in the
    // fake.
    QCOMPARE(cfg.DevAdcConfig::adcChFreq(), cfg.adcFreq());

    cfg.setAdcChEnabled(2, true);
    cfg.setAdcChEnabled(7, true);
    cfg.setAdcChEnabled(31, true);
    // Indices outside 0 to 31 are ignored, so the list holds just 2, 7 and 31.
    cfg.setAdcChEnabled(32, true);
    cfg.setAdcChEnabled(-1, true);
    cfg.setAdcChRangeNum(7, 4);
    cfg.updateConfig();
    QCOMPARE(cfg.adcEnabledChannels(), (QVector<int>{2, 7, 31}));
    QCOMPARE(cfg.DevAdcConfig::adcChFreq(), cfg.adcFreq() / 3);
    // adcChNum leads from a position in the enabled list to the channel and adcChIdx leads back;
    // both give -1 when there is no match.
    QCOMPARE(cfg.adcChNum(1), 7);
    QCOMPARE(cfg.adcChNum(3), -1);
    QCOMPARE(cfg.adcChNum(-1), -1);
    QCOMPARE(cfg.adcChIdx(31), 2);
    QCOMPARE(cfg.adcChIdx(3), -1);
    // The shift is the position in the enabled list divided by the ADC rate. Channel 7 is at
    // position 1, which gives 1 / 2000000; channel 3 is off, so its position of -1 makes the shift
    // negative.
    QCOMPARE(cfg.adcChTimeShift(7), 1 / cfg.adcFreq());
    QCOMPARE(cfg.adcChTimeShift(3), -1 / cfg.adcFreq());
    QCOMPARE(cfg.adcChRangeMaxVal(7), 0.5);
    QCOMPARE(cfg.adcChRangeMinVal(7), -0.5);
    QCOMPARE(cfg.adcChUnit(7), Units::V());
    QVERIFY(!cfg.adcChEnabled(40));
    QCOMPARE(cfg.adcChRangeNum(-3), 0);
}

void TstDeviceConfig::rateUpdate_data()
{
    QTest::addColumn<double>("freqAdc");
    QTest::addColumn<double>("freqCh");
    QTest::addColumn<bool>("useMax");
    QTest::addColumn<int>("channels");
    // adcIn and chIn are the rates expected to reach the fake's adjustment, after the requested
    // ones were checked against the limits.
    QTest::addColumn<double>("adcIn");
    QTest::addColumn<double>("chIn");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("defaults") << 2e6 << 0.0 << true << 1 << 2e6 << 2e6;
    QTest::newRow("requested rates") << 1e6 << 1000.0 << false << 2 << 1e6 << 1000.0;
    // With useMax set, 2000000 is passed on as the channel rate and the requested 1000 is ignored,
    // although two channels at 1000000 can have just 500000 each.
    QTest::newRow("useMax wins") << 1e6 << 1000.0 << true << 2 << 1e6 << 2e6;
    // Two channels share 1000000, so the limit is 500000 each: 500001 exceeds it and is replaced
    // by 2000000, while exactly 500000 is kept.
    QTest::newRow("channel share exceeded") << 1e6 << 500001.0 << false << 2 << 1e6 << 2e6;
    QTest::newRow("channel share exact") << 1e6 << 500000.0 << false << 2 << 1e6 << 500000.0;
    QTest::newRow("adc above max") << 3e6 << 1000.0 << false << 2 << 2e6 << 1000.0;
    QTest::newRow("adc zero") << 0.0 << 1000.0 << false << 2 << 2e6 << 1000.0;
    // NaN makes any ordering comparison false, so a plain test for too large would let it through;
    // it must end at 2000000 like 0 and 3000000.
    QTest::newRow("adc nan") << nan << 1000.0 << false << 2 << 2e6 << 1000.0;
    QTest::newRow("channel nan") << 1e6 << nan << false << 2 << 1e6 << 2e6;
    QTest::newRow("channel inf") << 1e6 << inf << false << 2 << 1e6 << 2e6;
    // No enabled channel is treated like one, so 1000 lies within the share and is kept.
    QTest::newRow("no channel enabled") << 1e6 << 1000.0 << false << 0 << 1e6 << 1000.0;
}

void TstDeviceConfig::rateUpdate()
{
    QFETCH(double, freqAdc);
    QFETCH(double, freqCh);
    QFETCH(bool, useMax);
    QFETCH(int, channels);
    QFETCH(double, adcIn);
    QFETCH(double, chIn);

    Fake::Config cfg;
    for (int ch = 0; ch < 32; ++ch)
        cfg.setAdcChEnabled(ch, ch < channels);
    cfg.setFreqAdc(freqAdc);
    cfg.setFreqCh(freqCh);
    cfg.setUseMaxChFreq(useMax);
    QVERIFY(cfg.updateConfig().isSuccess());
    QCOMPARE(cfg.adjustIn.first, adcIn);
    QCOMPARE(cfg.adjustIn.second, chIn);
    QCOMPARE(cfg.adcFreq(), adcIn);
    // Even where chIn is 2000000, the final rate may not exceed the share of one channel. qMax
    // keeps the divisor at 1 when no channel is on.
    QVERIFY(cfg.adcChFreq() <= adcIn / qMax(1, channels));
}

// The main macro creates a QCoreApplication, so no display is needed. The moc output is included
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstDeviceConfig)
#include "tst_device_config.moc"
