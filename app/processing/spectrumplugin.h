#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <mutex>

#include "shell/framework/datablockprocessplugin.h"

namespace TavrixStudio {

// Windowed amplitude spectrum, peak and the dynamic figures (SNR, THD, SINAD,
// SFDR, ENOB) of every block. blockProcess runs in the block worker thread, the
// rest in the main thread. Every block size met is handed once to the math
// library's background plan measurement, which keeps its results in the
// wisdom file set here.
class SpectrumPlugin : public DataBlockProcessPlugin
{
    Q_OBJECT
public:
    static constexpr char PluginName[] = "SpectrumPlugin";

    static constexpr int WindowCode = 7;
    static constexpr int Harmonics = 6;

    // Seconds of measuring per block size; a size that takes longer keeps its quick plan.
    static constexpr double PlanMeasureSeconds = 60.0;

    explicit SpectrumPlugin(QObject *parent = nullptr);
    // Stops a plan measurement in progress.
    ~SpectrumPlugin() override;

    // Main thread: where measured plans are saved; empty (the default) measures nothing.
    void setPlanWisdomFile(const QString &path);

    void blockProcess(QSharedPointer<DataBlock> block) override;
    void blockShowResult(QSharedPointer<DataBlock> block) override;

protected:
    void procProtSetEnabled(bool enabled) override;

private:
    // Worker thread and its pool helpers: queues n for measuring, once per size.
    void requestMeasuredPlan(int n);

    const int m_windowCode = WindowCode;
    std::mutex m_planLock;
    QByteArray m_wisdomFile;
    QSet<int> m_plannedSizes;
    QVector<int> m_paramIds;
};

} // namespace TavrixStudio

Q_DECLARE_METATYPE(QSharedPointer<QVector<double>>)
