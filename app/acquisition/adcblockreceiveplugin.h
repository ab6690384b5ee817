#pragma once

#include <QList>
#include <QSharedPointer>
#include <QVector>

#include <atomic>

#include "acquisition/datablock.h"
#include "shell/framework/processplugin.h"

class QEvent;
class QSettings;
class QThread;

namespace TavrixStudio {

class AdcBlockReceiver;
class ChannelInfo;

// Owns the block worker thread and its AdcBlockReceiver, shows every finished batch
// in the main thread and remembers the last shown block of every channel. Each
// run gets a serial that its blocks carry; blocks of a run that has stopped
// (still queued when Stop came) are neither stored nor shown. A batch is shown
// after the events already waiting when it arrives, a key press and the
// paints it leads to among them (see processBlock).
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
    // Limit of the block worker's queue in bytes of samples, and the blocks it
    // dropped in the current or last run.
    void setQueueLimit(qint64 bytes);
    qint64 queueLimit() const;
    quint64 droppedBlocks() const;
    // On: a full queue holds every receiver until there is room, nothing is
    // dropped (for sources that wait for their reader, such as an unpaced
    // simulator). Off (the default): only devices that hold their data wait.
    void setWaitForRoom(bool wait);
    // How much nicer than the GUI thread the block worker and its helpers run
    // (see ThreadNice); takes effect at the next start of the worker. 0, the
    // default, runs them as nice as the GUI thread.
    void setThreadNice(int steps) { m_threadNice = steps; }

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
    void customEvent(QEvent *event) override;

private slots:
    // Takes a batch from the worker; it is shown by showBatch.
    void processBlock(QList<QSharedPointer<TavrixStudio::DataBlock>> blockList);

private:
    // Logs the devices whose blocks come out shorter than the block time (at
    // the start of a run and when the block time changes during it).
    void warnShortenedBlocks(const QVector<QSharedPointer<ChannelInfo>> &channels) const;
    // Ends the worker's event loop and waits for the thread to finish.
    void joinWorker();
    // Stores and shows a batch of the current run; the worker, if it runs,
    // frees what the batch made obsolete.
    void showBatch(DataBlockList blockList);

    QThread *m_thread;
    std::atomic_bool m_workerDone{false};
    std::atomic_int m_threadNice{0};
    AdcBlockReceiver *m_receiver;
    QMetaObject::Connection m_blockConnection;
    QList<QSharedPointer<DataBlock>> m_lastBlocks;
    QVector<QSharedPointer<ChannelInfo>> m_runChannels;
    quint64 m_runSerial = 0;
    quint64 m_shownRun = 0; // serial of the run whose blocks are shown, 0 when stopped
};

} // namespace TavrixStudio
