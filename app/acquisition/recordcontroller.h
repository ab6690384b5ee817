#pragma once

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

#include "acquisition/datablock.h"
#include "core/error.h"
#include "record/recordwriter.h"

class QSettings;

namespace TavrixStudio {

class AdcReceiver;
class ChannelInfo;

// Records the run's ADC data to a file. The user arms it with a file name;
// it records while a run is on, from the run's start (or from the moment it
// is armed during a run) until the run stops or it is disarmed. Every chunk
// of every run channel goes to the writer straight from the receivers, so
// the data is the one the receivers publish, not what the block cutter keeps.
// With the figures log on, every shown block's figures go to the same file.
// A failure ends the recording with one recordingFailed(); the run goes on.
//
// Threads: everything in the GUI thread, except the tap on the receivers'
// dataReceived, which runs in each receiver's thread and only pushes to the
// (thread-safe) writer.
class RecordController : public QObject
{
    Q_OBJECT
public:
    // Settings group and keys (group "Recording").
    static const char SettingsGroup[];
    static const char KeyFolder[];          // last folder of a recording file
    static const char KeyFiguresLog[];      // bool: write the figures log
    static const char KeyDoublePrecision[]; // bool: 64-bit samples

    explicit RecordController(QObject *parent = nullptr);
    ~RecordController() override;

    // Arms recording into path; starts at once when a run is on.
    void arm(const QString &path);
    // Stops a recording (or the armed state); the file stays complete.
    void disarm();
    bool isArmed() const { return !m_path.isEmpty(); }
    bool isRecording() const;
    QString path() const { return m_path; }
    Tavrix::RecordWriter::Stats stats() const;

    // The run control's calls: after every plugin prepared the run and before
    // any receiver starts, and after every receiver has been joined.
    void runPrepared(const QList<AdcReceiver *> &receivers, const QVector<QSharedPointer<ChannelInfo>> &channels);
    void runStopped();

    // Test hook: adjusts the writer's options of the next recordings (for
    // example a space allocator that fails); empty restores the defaults.
    using OptionsHook = std::function<void(Tavrix::RecordWriter::Options &)>;
    void setOptionsHook(OptionsHook hook) { m_optionsHook = std::move(hook); }

public slots:
    // Shown blocks: their figures go to the figures log.
    void logBlocks(QList<QSharedPointer<TavrixStudio::DataBlock>> blocks);

signals:
    void recordingStarted(QString path);
    // The recording ended (run stopped, disarmed or failed); the file is closed.
    void recordingStopped();
    void recordingFailed(Tavrix::Error err);

private:
    void startRecording();
    void stopRecording(bool failed);
    void onWriterFailed(Tavrix::Error err);
    // Pushes row to the figures log once its channel's first recorded sample
    // is known, keeps it for the next call until then; false when the writer
    // refused it.
    bool placeRow(Tavrix::RecordFiguresRow row, double dt);

    QString m_path;
    bool m_runOn = false;
    bool m_figuresLog = false;
    QList<AdcReceiver *> m_receivers;
    QVector<QSharedPointer<ChannelInfo>> m_channels;
    // Shared with the taps, which may still run in a receiver thread while
    // the GUI thread disconnects them.
    std::shared_ptr<Tavrix::RecordWriter> m_writer;
    // First recorded sample of every run channel, -1 before its first chunk;
    // written once by the channel's receiver thread, read by the GUI thread.
    std::shared_ptr<std::vector<std::atomic<qint64>>> m_base;
    // Figures rows of shown blocks whose channel's first recorded chunk the
    // tap had not yet seen; a few batches at most, bounded all the same.
    struct UnplacedRow
    {
        Tavrix::RecordFiguresRow row;
        double dt = 0.0;
    };
    static constexpr int MaxUnplacedRows = 1024;
    QList<UnplacedRow> m_unplaced;
    QList<QMetaObject::Connection> m_taps;
    OptionsHook m_optionsHook;
};

} // namespace TavrixStudio
