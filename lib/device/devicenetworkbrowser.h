#pragma once

#include "core/error.h"
#include "device/devicesvcrecord.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>

#include <atomic>
#include <climits>
#include <mutex>

class QThread;

namespace Tavrix {

// Watches network service announcements of a device family in a worker thread
// and reports every service that appears, changes or disappears.
//
// Threads: start(), stopRequest(), stopWiat() and destruction run in the GUI
// thread. run(), addRecord(), changeRecord(), removeRecord() and setError() run
// in the worker thread; their signals reach GUI objects through queued
// connections. The browser object itself stays in the thread that created it,
// and the worker runs run() directly, without an event loop, so a stop can
// never overtake the start of browsing and nothing has to move back afterwards.
// A derived class must stop and join the worker (stopRequest(), stopWiat())
// in its own destructor, since run() is its code.
class DeviceNetworkBrowser : public QObject
{
    Q_OBJECT

public:
    enum Event {
        EventAdded = 0,
        EventChanged = 1,
        EventRemoved = 2,
    };
    Q_ENUM(Event)

    explicit DeviceNetworkBrowser(QObject *parent = nullptr);
    ~DeviceNetworkBrowser() override;

    bool isRunning() const;
    // A copy of the services currently seen.
    QList<QSharedPointer<DeviceSvcRecord>> records() const;

signals:
    void stateChanged(QSharedPointer<Tavrix::DeviceSvcRecord> rec, Tavrix::DeviceNetworkBrowser::Event event);
    void error(Tavrix::Error err, QString msg);
    // Emitted by start() once a worker has been started.
    void startPorcessingRequest();

public slots:
    // Sets the stop flag; run() returns within one of its waits.
    void stopRequest();
    // Waits up to time ms for the worker to end and releases it; true when no
    // worker is left.
    bool stopWiat(unsigned long time = ULONG_MAX);
    // Starts a worker thread running run(); does nothing while one still runs.
    void start();

protected:
    // The family's browsing loop; polls stopRequested() and returns when it is
    // set or when browsing fails (after setError()).
    virtual void run() = 0;

    bool stopRequested() const { return m_stopRequested.load(std::memory_order_acquire); }
    void setError(Tavrix::Error err, QString msg);
    void addRecord(QSharedPointer<DeviceSvcRecord> rec);
    void changeRecord(QSharedPointer<DeviceSvcRecord> rec);
    void removeRecord(QSharedPointer<DeviceSvcRecord> rec);

private slots:
    // The worker's body: run(), then mark the worker done.
    void startPorcessing();

private:
    std::atomic<bool> m_stopRequested{false};
    // Set last by the worker and read after joining it: everything the worker
    // did is visible to the joining thread (also to tools that cannot see
    // inside QThread::wait()).
    std::atomic<bool> m_workerDone{false};
    QThread *m_thread = nullptr;
    mutable std::mutex m_recordsLock; // the worker changes the list, the GUI thread may copy it
    QList<QSharedPointer<DeviceSvcRecord>> m_records;
};

} // namespace Tavrix
