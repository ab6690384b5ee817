#pragma once

#include <QPointer>
#include <QString>

#include "shell/framework/datablockprocessplugin.h"

class Plot;

namespace TavrixStudio {

// Common part of the graph plugins: one chart with one curve per run channel
// (curve i belongs to channel num i), whose data the derived plugin prepares in
// the worker thread as a QCPGraphDataContainer stored under resultName().
// Everything except the derived blockProcess runs in the main thread.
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
    void blockShowResult(QSharedPointer<DataBlock> block) override;
    void blockDropResult(QSharedPointer<DataBlock> block) override;

private slots:
    void onChannelVisabilityChanged(bool visible);

private:
    QPointer<Plot> m_plot;
    QList<QMetaObject::Connection> m_channelConnections;
    const QString m_resultName;
};

} // namespace TavrixStudio
