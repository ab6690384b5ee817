#pragma once

// Small builders shared by the recording tests: a described run without any
// device object behind it, and chunked pushing of a sample vector.

#include "record/recordrun.h"
#include "record/recordwriter.h"

#include <QTemporaryDir>
#include <QVector>

#include <algorithm>

namespace RecordTest {

// sources[i] devices of which channel counts chans[i]; physical channels 0, 2, 4...
inline Tavrix::RecordRun makeRun(const QVector<double> &rates, const QVector<int> &chans)
{
    Tavrix::RecordRun run;
    run.startTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    run.softwareVersion = QStringLiteral("9.8.7");
    for (int s = 0; s < rates.size(); ++s) {
        Tavrix::RecordSource src;
        src.devStr = QStringLiteral("Testo-%1, S%2").arg(s).arg(100 + s);
        src.devKey = src.devStr + QStringLiteral(", USB");
        src.typeName = QStringLiteral("Testo");
        src.serial = QStringLiteral("S%1").arg(100 + s);
        src.sampleRate = rates[s];
        src.configuration = QStringLiteral("[General]\nFreq=%1\n").arg(rates[s]);
        run.sources.append(src);
        for (int c = 0; c < chans[s]; ++c) {
            Tavrix::RecordChannel ch;
            ch.source = s;
            ch.physChannel = 2 * c;
            ch.name = QStringLiteral("Channel %1").arg(2 * c + 1);
            ch.rangeMin = -(c + 1.0);
            ch.rangeMax = c + 1.0;
            ch.unit = QStringLiteral("V");
            ch.mode = c % 3;
            ch.modeName = QStringLiteral("mode%1").arg(c % 3);
            run.channels.append(ch);
        }
    }
    return run;
}

// Distinct, exactly representable values per channel and sample.
inline double sampleValue(int channel, quint64 i)
{
    return double(channel) * 0.5 + double(i % 4096) / 4096.0;
}

inline QVector<double> samples(int channel, quint64 first, int n)
{
    QVector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = sampleValue(channel, first + quint64(i));
    return v;
}

// Pushes n samples of every channel in chunks of the given size; false when refused.
inline bool pushAll(Tavrix::RecordWriter &w, int channels, quint64 n, int chunk, quint64 first = 0)
{
    for (quint64 pos = first; pos < first + n; pos += quint64(chunk)) {
        const int len = int(std::min<quint64>(quint64(chunk), first + n - pos));
        for (int ch = 0; ch < channels; ++ch) {
            if (!w.push(ch, pos, samples(ch, pos, len)))
                return false;
        }
    }
    return true;
}

} // namespace RecordTest
