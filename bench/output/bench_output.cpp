// Times OutRamSignalGenerator::genNextData for the block a streamed run asks for
// every second: 1 000 000 points per channel for two DAC sines and eight
// digital lines. Prints the points per second over all channels; the goal is
// at least 50 M. Build in Release and run by hand: bench_output [repeats].

#include "output/dacsignalsin.h"
#include "output/digsignalpulse.h"
#include "output/outramsignalgenerator.h"
#include "output/outsignalfitting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Tavrix;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const double genFreq = 1000000.0;
    const size_t points = 1000000;

    QList<QSharedPointer<DacSignal>> dac{QSharedPointer<DacSignalSin>::create(5.0, 0.0, 1000.0, 0.0, false),
                                         QSharedPointer<DacSignalSin>::create(2.5, 1.0, 1234.5, 1.0, false)};
    QList<QSharedPointer<DigSignal>> dig;
    QList<int> lines;
    for (int i = 0; i < 8; ++i) {
        dig.append(QSharedPointer<DigSignalPulse>::create(100.0 * (i + 1) + 7.0, 0.1 + 0.1 * i));
        lines.append(i);
    }
    OutRamSignalGenerator gen(dac, {0, 1}, dig, lines);
    OutSignalFitting::fitStream(&gen, genFreq);
    gen.genSignalsInit();

    QVector<double> dacData;
    QVector<unsigned int> digData;
    gen.genNextData(points, dacData, digData); // warm-up: allocation and page faults

    const double channelPoints = double(points) * (dac.size() + dig.size());
    double best = 0.0, total = 0.0;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer t;
        t.start();
        gen.genNextData(points, dacData, digData);
        const double sec = double(t.nsecsElapsed()) * 1e-9;
        total += sec;
        best = r == 0 ? sec : std::min(best, sec);
    }
    std::printf("one second block: %zu points x %d channels\n", points, int(dac.size() + dig.size()));
    std::printf("mean %.2f ms, best %.2f ms per block\n", total / repeats * 1e3, best * 1e3);
    std::printf("throughput: %.1f M points/s (mean), %.1f M points/s (best); goal 50 M points/s\n",
                channelPoints / (total / repeats) * 1e-6, channelPoints / best * 1e-6);
    std::printf("checksum %.6f %u\n", dacData.at(12345), digData.at(54321));
    return 0;
}
