#pragma once

#include <QList>
#include <QSharedPointer>

#include <atomic>

#include "acquisition/datablock.h"
#include "shell/framework/processplugin.h"

class QSettings;
class QThread;

namespace TavrixStudio {

class AdcBlockReceiver;
class ChannelInfo;

// Owns the block worker thread and its AdcBlockReceiver, shows every finished batch
// in the main thread and remembers the last shown block of every channel.
// Everything here runs in the main thread, except the note of the worker's
// end, which the worker thread makes as it finishes.
class AdcBlockReceivePlugin : public ProcessPlugin
{
    Q_OBJECT
public:
    static constexpr char PluginName[] = "AdcBlockReceivePlugin";

    explicit AdcBlockReceivePlugin(QObject *parent = nullptr);
    ~AdcBlockReceivePlugin() override;

    double blockTime() const;
    double blockInterval() const;

    // The last shown block of the channel, or null.
    QSharedPointer<DataBlock> lastDataBlock(ChannelInfo *ch) const;
    const QList<QSharedPointer<DataBlock>> &lastDataBlocks() const { return m_lastBlocks; }

    void procStartPrepare() override;
    void procStopRequest() override;
    void procStop() override;
    void procClear() override;

public slots:
    void setBlockTime(double blockTime, double intervalTime);

signals:
    void receiveBlock(QList<QSharedPointer<TavrixStudio::DataBlock>> blockList);

protected:
    void procProtLoadSettings(QSettings &settings) override;
    void procProtSaveSettings(QSettings &settings) override;

private slots:
    void processBlock(QList<QSharedPointer<TavrixStudio::DataBlock>> blockList);

private:
    // Ends the worker's event loop and waits for the thread to finish.
    void joinWorker();

    QThread *m_thread;
    std::atomic_bool m_workerDone{false};
    AdcBlockReceiver *m_receiver;
    QMetaObject::Connection m_blockConnection;
    QList<QSharedPointer<DataBlock>> m_lastBlocks;
};

} // namespace TavrixStudio
