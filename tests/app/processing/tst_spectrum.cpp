/*
 * Feeds synthetic blocks to the AC/DC and spectrum plugins and checks both the figures left in the
 * block's results and the texts they put into the channel table. A typical test builds a block
 * with makeBlock, passes it through blockProcess of both plugins, then blockShowResult, and reads
 * the table back through cell(). The plugins, the panel and its single channel row are created
 * once and shared, so a cell keeps its text from one test to the next. Some checks rely on that,
 * and a test that changes the locale, the wisdom file or the enabled state has to put it back.
 */
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QtTest>

#include <cmath>
#include <limits>

#include "acquisition/datablock.h"
#include "acquisition/indatachannelsconfig.h"
#include "acquisition/inreceivelauncher.h"
#include "processing/acdcestimateplugin.h"
#include "processing/channelsignalparampanel.h"
#include "processing/spectrumplugin.h"
#include "support/fakedevices.h"
#include "support/fakeruncontext.h"

#include <vexal.h>

using namespace TavrixStudio;

namespace {

QSharedPointer<DataBlock> makeBlock(QSharedPointer<ChannelInfo> ch, int n, double chFreq,
                                    const std::function<double(int)> &f)
{
    QSharedPointer<DataBlock> b(new DataBlock);
    b->channel = ch;
    // The sample period in seconds: 1e5 Hz gives 1e-5 s. The df that the tests expect follows from
    // it and the sample count.
    b->dt = 1.0 / chFreq;
    b->values.resize(n);
    for (int i = 0; i < n; ++i)
        b->values[i] = f(i);
    return b;
}

} // namespace

class TestSpectrum : public QObject
{
    Q_OBJECT
    // The run's shared objects, installed for this test program alone.
    TavrixTest::FakeRunContext m_context;
    InDataChannelsConfig m_channels;
    InReceiveLauncher m_launcher;
    // Declared after m_channels because it takes its address; members are destroyed in reverse
    // order, so the panel also goes first.
    ChannelSignalParamPanel m_panel{&m_channels};

public:
    // The context only receives pointers to the members, so they are wired here, before
    // initTestCase asks it for the panel and the channel list.
    TestSpectrum()
    {
        m_context.channels = &m_channels;
        m_context.launcher = &m_launcher;
        m_context.panel = &m_panel;
        m_context.appendPlugin(&m_launcher);
    }

private:
    ChannelSignalParamPanel *panel() { return m_context.paramPanel(); }
    // Finds the column by its current header text, so callers must pass the title in the language
    // now shown. A missing column and a missing item return different marker texts, which then
    // appear in the failed comparison.
    QString cell(int row, const QString &title)
    {
        QTableWidget *t = panel()->table();
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->horizontalHeaderItem(c)->text() == title)
                return t->item(row, c) ? t->item(row, c)->text() : QStringLiteral("<none>");
        return QStringLiteral("<no column>");
    }

    QSharedPointer<Fake::Device> m_dev = Fake::adcDevice("S", 1e5, {0});
    QSharedPointer<ChannelInfo> m_ch;
    ACDCEstimatePlugin *m_acdc = nullptr;
    SpectrumPlugin *m_spectrum = nullptr;

private slots:
    // Let go of the test devices while the run's objects are whole.
    void cleanupTestCase()
    {
        m_context.receiveLauncher()->procClear();
        m_context.channelsConfig()->clear();
    }
    void initTestCase()
    {
        // The expected texts are written with a decimal point, so the machine's own locale must
        // not decide the format.
        QLocale::setDefault(QLocale::c());
        m_acdc = new ACDCEstimatePlugin(this);
        m_spectrum = new SpectrumPlugin(this);
        // The order of these two calls sets the column order: DC and AC come before the seven
        // spectrum columns.
        m_context.appendPlugin(m_acdc);
        m_context.appendPlugin(m_spectrum);
        InDataChannelsConfig *list = m_context.channelsConfig();
        list->clear();
        m_ch = list->add(m_dev, 0, "Channel 1");
    }

    void columnsInRegistrationOrder()
    {
        QTableWidget *t = panel()->table();
        QStringList titles;
        for (int c = 0; c < t->columnCount(); ++c)
            titles << t->horizontalHeaderItem(c)->text();
        // Other tests address columns by these positions: 3 and 4 are the levels, 5 to 11 the
        // spectrum figures.
        QCOMPARE(titles, QStringList({"Device", "Channel", "Color", "DC", "AC", "Peak Freq", "Peak Amp", "SNR",
                                      "THD", "SINAD", "SFDR", "ENOB"}));
        QCOMPARE(t->rowCount(), 1);
        QCOMPARE(t->item(0, 0)->text(), QStringLiteral("FakeAdc, S"));
    }

    // A 1 kHz, 1 V sine sampled at 100 kHz with a little noise.
    void sineFigures()
    {
        quint32 seed = 1;
        // A linear congruential generator with a fixed seed, so every run sees the same noise. The
        // quint32 product wraps modulo 2^32; dividing by 2^32 gives 0 to just under 1, and the
        // shift and scale turn that into -0.5 to 0.5 mV.
        auto noise = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (double(seed) / 4294967296.0 - 0.5) * 1e-3;
        };
        // 2500 samples at 100 kHz last 25 ms, exactly 25 periods of 1 kHz. The tone therefore
        // falls on bin 25 of a 40 Hz grid, which allows the tight limits on frequency and
        // amplitude below.
        auto b = makeBlock(m_ch, 2500, 1e5, [&](int i) { return std::sin(2 * M_PI * 1000.0 * i / 1e5) + noise(); });
        m_acdc->blockProcess(b);
        m_spectrum->blockProcess(b);
        const auto spectrum = b->results.value("Spectrum").value<QSharedPointer<QVector<double>>>();
        QVERIFY(spectrum);
        // A real signal of n samples has n / 2 + 1 bins: 2500 / 2 + 1 = 1251.
        QCOMPARE(spectrum->size(), 1251);
        QCOMPARE(b->results.value("df").toDouble(), 40.0);
        QVERIFY(qAbs(b->results.value("PeakFreq").toDouble() - 1000.0) < 1e-3);
        // The peak amplitude is an RMS value, so a 1 V sine reads 0.7071 and not 1.
        QVERIFY(qAbs(b->results.value("PeakAmp").toDouble() - M_SQRT1_2) < 1e-3);
        QVERIFY(qAbs(b->results.value("DC").toDouble()) < 1e-3);
        QVERIFY(qAbs(b->results.value("AC").toDouble() - M_SQRT1_2) < 1e-3);
        // Uniform noise of 1 mV peak-to-peak: about 3e-4 V RMS against 0.707 V.
        const double snr = b->results.value("SNR").toDouble();
        // The noise RMS is 1e-3 / sqrt(12), about 2.9e-4 V, so the ratio is 20 * log10(0.7071 /
        // 2.9e-4), about 68 dB. The limits leave room on both sides of it.
        QVERIFY2(snr > 60 && snr < 75, qPrintable(QString::number(snr)));
        QVERIFY(qAbs(b->results.value("ENOB").toDouble() - (b->results.value("SINAD").toDouble() - 1.76) / 6.02) <
                1e-9);

        m_acdc->blockShowResult(b);
        m_spectrum->blockShowResult(b);
        QCOMPARE(cell(0, "Peak Freq"), QStringLiteral("1000.000"));
        QVERIFY(cell(0, "AC").startsWith(QStringLiteral("0.7071")));
        // Eight characters are "0." and six decimals; for SNR below, the part after the point must
        // have two.
        QCOMPARE(cell(0, "AC").size(), 8);
        QCOMPARE(cell(0, "Peak Amp").size(), 8);
        QCOMPARE(cell(0, "SNR").section('.', 1).size(), 2);
    }

    // With a wisdom file set, the block sizes met are measured in the
    // background and the plans saved there; without one nothing is measured.
    void blockSizesMeasured()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("plans.wisdom");
        auto sine = [](int i) { return std::sin(2 * M_PI * 1000.0 * i / 1e5); };
        m_spectrum->blockProcess(makeBlock(m_ch, 2612, 1e5, sine));
        QCOMPARE(vexal_plan_measure_wait(0.0), int(VEXAL_OK));
        QCOMPARE(vexal_plan_is_measured(2612), 0);

        m_spectrum->setPlanWisdomFile(path);
        // A size no earlier test has used, so a measured plan for it can only come from this
        // block.
        auto b = makeBlock(m_ch, 2614, 1e5, sine);
        m_spectrum->blockProcess(b);
        QVERIFY(b->results.contains("ENOB")); // the block does not wait for the plan
        QCOMPARE(vexal_plan_measure_wait(120.0), int(VEXAL_OK));
        QCOMPARE(vexal_plan_is_measured(2614), 1);
        QVERIFY(QFile::exists(path));
        // The path is reset while the temporary directory still exists, and later tests run
        // without a wisdom file.
        m_spectrum->setPlanWisdomFile(QString());
    }

    // Failing steps keep what was stored before them; the panel keeps earlier figures.
    void failingSteps_data()
    {
        // The kind picks the block built in failingSteps(); the two lists name the results that
        // must and must not be stored afterwards.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QStringList figures = {"PeakFreq", "PeakAmp", "SNR", "THD", "SINAD", "SFDR", "ENOB"};
        QTest::newRow("2 samples") << 0 << QStringList{"DC", "AC"} << (figures + QStringList{"Spectrum", "df"});
        // Silence still yields a spectrum, but no figures; the two rows beside it must not even
        // get the spectrum.
        QTest::newRow("all zero") << 1 << QStringList{"DC", "AC", "Spectrum", "df"} << figures;
        QTest::newRow("non-finite") << 2 << QStringList{"DC", "AC"} << (figures + QStringList{"Spectrum", "df"});
        QTest::newRow("clipped") << 3 << (QStringList{"DC", "AC", "Spectrum", "df"} + figures) << QStringList{};
    }
    void failingSteps()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QSharedPointer<DataBlock> b;
        switch (kind) {
        case 0: b = makeBlock(m_ch, 2, 1e5, [](int i) { return i; }); break;
        case 1: b = makeBlock(m_ch, 2500, 1e5, [](int) { return 0.0; }); break;
        case 2:
            b = makeBlock(m_ch, 2500, 1e5, [](int i) {
                return i == 7 ? std::numeric_limits<double>::infinity() : 0.1 * i;
            });
            break;
        default:
            // The sine is cut off wherever 3 * sin exceeds 1 in size. At 0.1 rad per sample the
            // block holds about 39.8 periods, so the tone also falls between bins, and all figures
            // must still be found.
            b = makeBlock(m_ch, 2500, 1e5, [](int i) { return qBound(-1.0, 3 * std::sin(0.1 * i), 1.0); });
        }
        // Read before the block is processed: if the block brings no PeakFreq, showing it must
        // leave this text alone.
        const QString before = cell(0, "Peak Freq");
        m_acdc->blockProcess(b);
        m_spectrum->blockProcess(b);
        for (const QString &name : present)
            QVERIFY2(b->results.contains(name), qPrintable(name));
        for (const QString &name : absent)
            QVERIFY2(!b->results.contains(name), qPrintable(name));
        m_spectrum->blockShowResult(b);
        if (!b->results.contains("PeakFreq"))
            QCOMPARE(cell(0, "Peak Freq"), before);
        // The levels of the non-finite block come from data with an infinity in it, so their text
        // is not checked.
        if (kind != 2) {
            m_acdc->blockShowResult(b);
            QVERIFY(!cell(0, "DC").contains("nan"));
        }
    }

    // The block never went through blockProcess, so its results are empty. The level columns then
    // fall back to zero, whereas the spectrum columns keep their earlier text.
    void missingLevelsShowZero()
    {
        QSharedPointer<DataBlock> b(new DataBlock);
        b->channel = m_ch;
        m_acdc->blockShowResult(b);
        QCOMPARE(cell(0, "DC"), QStringLiteral("0.000000"));
        QCOMPARE(cell(0, "AC"), QStringLiteral("0.000000"));
    }

    void switchingOffHidesSevenColumns()
    {
        QTableWidget *t = panel()->table();
        m_spectrum->procSetEnabled(false);
        for (int c = 5; c < 12; ++c)
            QVERIFY(t->isColumnHidden(c));
        QVERIFY(!t->isColumnHidden(3) && !t->isColumnHidden(4));
        m_spectrum->procSetEnabled(true);
        for (int c = 3; c < 12; ++c)
            QVERIFY(!t->isColumnHidden(c));
        // Hiding the columns must not have wiped the figures shown earlier.
        QCOMPARE(cell(0, "Peak Freq").isEmpty(), false);
    }

    void decimalCommaLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        auto b = makeBlock(m_ch, 100, 1e5, [](int) { return 1.5; });
        m_acdc->blockProcess(b);
        m_acdc->blockShowResult(b);
        QCOMPARE(cell(0, "DC"), QStringLiteral("1,500000"));
        // russianTitles() expects a decimal point again.
        QLocale::setDefault(QLocale::c());
    }

    // Russian titles over the same columns; the figures and the names the
    // results are stored under do not change with the language.
    void russianTitles()
    {
        QTranslator russian;
        // Loads the translation from the translations folder beside the test program, so it must
        // have been built there first.
        QVERIFY(russian.load(QLocale(QLocale::Russian), QStringLiteral("tavrixstudio"), QStringLiteral("_"),
                             QCoreApplication::applicationDirPath() + QStringLiteral("/translations")));
        QCoreApplication::installTranslator(&russian);
        panel()->retranslate();
        QTableWidget *t = panel()->table();
        QStringList titles;
        bool fit = true;
        // Starts after Device, Channel and Color, which belong to no processing plugin.
        for (int c = 3; c < t->columnCount(); ++c) {
            titles << t->horizontalHeaderItem(c)->text();
            fit = fit && t->columnWidth(c) > t->horizontalHeader()->fontMetrics().horizontalAdvance(titles.last());
        }
        // Over 25 whole periods the sine averages to zero, so DC is exactly the 0.25 offset.
        auto b = makeBlock(m_ch, 2500, 1e5, [](int i) { return 0.25 + std::sin(2 * M_PI * 1000.0 * i / 1e5); });
        m_acdc->blockProcess(b);
        m_spectrum->blockProcess(b);
        m_acdc->blockShowResult(b);
        m_spectrum->blockShowResult(b);
        // cell() searches by title, so these are read while the Russian headers are still up.
        const QString dc = cell(0, QStringLiteral("Пост."));
        const QString peakFreq = cell(0, QStringLiteral("Частота пика"));
        // A failed QCOMPARE returns from the test at once, so the English titles are restored
        // before the first check on the collected values.
        QCoreApplication::removeTranslator(&russian);
        panel()->retranslate();

        QCOMPARE(titles, QStringList({"Пост.", "Перем.", "Частота пика", "Амплитуда пика", "ОСШ", "КНИ", "ОСШИ",
                                      "ДДБП", "ЭЧР"}));
        QVERIFY(fit);
        QCOMPARE(dc, QStringLiteral("0.250000"));
        QCOMPARE(peakFreq, QStringLiteral("1000.000"));
        for (const char *name : {"DC", "AC", "PeakFreq", "PeakAmp", "SNR", "THD", "SINAD", "SFDR", "ENOB"})
            QVERIFY2(b->results.contains(QLatin1String(name)), name);
        QCOMPARE(t->horizontalHeaderItem(5)->text(), QStringLiteral("Peak Freq"));
    }
};

QTEST_MAIN(TestSpectrum)
#include "tst_spectrum.moc"
