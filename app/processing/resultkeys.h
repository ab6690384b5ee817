#pragma once

#include <QString>

// Names of the results the processing plugins store in a block's results.
namespace TavrixStudio::ResultKey {

// AC/DC estimation.
inline const QString AC = QStringLiteral("AC");
inline const QString DC = QStringLiteral("DC");
// Spectrum processing: the spectrum (QSharedPointer<QVector<double>>), its bin
// width and the figures.
inline const QString Spectrum = QStringLiteral("Spectrum");
inline const QString Df = QStringLiteral("df");
inline const QString PeakFreq = QStringLiteral("PeakFreq");
inline const QString PeakAmp = QStringLiteral("PeakAmp");
inline const QString SNR = QStringLiteral("SNR");
inline const QString THD = QStringLiteral("THD");
inline const QString SINAD = QStringLiteral("SINAD");
inline const QString SFDR = QStringLiteral("SFDR");
inline const QString ENOB = QStringLiteral("ENOB");
// Curve data the graph plugins prepare in the worker thread.
inline const QString TimeGraphData = QStringLiteral("timeGraphData");
inline const QString SpectrumGraphData = QStringLiteral("SpectrumGraphData");

} // namespace TavrixStudio::ResultKey
