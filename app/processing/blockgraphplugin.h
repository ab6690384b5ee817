#pragma once

#include <QPointer>
#include <QString>

#include <mutex>
#include <vector>

#include "shell/framework/datablockprocessplugin.h"

class Plot;

namespace TavrixStudio {

// Common part of the graph plugins: one chart with one curve per run channel
// (curve i belongs to channel num i), whose data the derived plugin prepares in
// the worker thread as a QCPGraphDataContainer stored under resultName().
// The curve holds only the samples the chart can show (see drawnSamples()),
// so drawing costs the same whatever the block length; the block keeps all.
// Everything except blockProcess, prepareCurve and drawnSamples runs in the
// main thread.
class BlockGraphPlugin : public DataBlockProcessPlugin
{
    Q_OBJECT
public:
    BlockGraphPlugin(const QString &name, const QString &resultName, QObject *parent);
    ~BlockGraphPlugin() override;

    Plot *plot() const;
    QString resultName() const { return m_resultName; }

    void procStartPrepare() override;
    void procClear() override;
    // Worker thread: prepares the block's curve, unless a later block of its
    // channel in the same batch replaces it before it could be drawn.
    void blockProcess(QSharedPointer<DataBlock> block) final;
    void blockShowResult(QSharedPointer<DataBlock> block) override;
    void blockDropResult(QSharedPointer<DataBlock> block) override;

protected:
    // Worker thread: builds the block's curve and stores it under resultName().
    virtual void prepareCurve(const QSharedPointer<DataBlock> &block) = 0;
    // Worker thread: indices of the samples worth drawing of a curve with keys
    // firstKey + i * step, for the chart's width and x range at its latest
    // redraw: min and max per pixel column, every sample when zoomed in, all
    // of them before the chart was first laid out.
    std::vector<int> drawnSamples(const double *values, int count, double firstKey, double step) const;

private slots:
    void onChannelVisabilityChanged(bool visible);

private:
    // Main thread, after every redraw: what the worker reduces curves for.
    void updateView();
    // Dashes and pales the curve of a device that stopped answering, its
    // legend saying so; back to normal when the device answers again.
    void markStale(int num, const QString &name, const QColor &color, bool stale);

    QPointer<Plot> m_plot;
    mutable std::mutex m_viewLock;
    double m_viewMin = 0.0; // NaN: the whole curve (x autoscaled)
    double m_viewMax = 0.0;
    int m_viewColumns = 0; // 0: not laid out yet, keep every sample
    int m_drawnColumns = 0; // the same, for the main thread alone
    QList<QMetaObject::Connection> m_channelConnections;
    const QString m_resultName;
};

} // namespace TavrixStudio
