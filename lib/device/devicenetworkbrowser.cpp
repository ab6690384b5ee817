/*
 * Runs a subclass's browsing loop in a worker thread and keeps a mutex-guarded list of the service
 * records it reports. start() creates the thread, the worker calls run() and then sets a done
 * flag, and stopRequest() followed by stopWiat() ends and joins it. List changes happen under the
 * lock, but signals are emitted with it released, so a directly connected slot can call records()
 * without deadlock.
 */
#include "device/devicenetworkbrowser.h"

#include "core/log.h"

#include <QMetaType>
#include <QThread>

namespace Tavrix {

DeviceNetworkBrowser::DeviceNetworkBrowser(QObject *parent) : QObject(parent)
{
    // The signals cross from the worker thread to the GUI thread.
    qRegisterMetaType<Tavrix::Error>("Tavrix::Error");
    qRegisterMetaType<QSharedPointer<Tavrix::DeviceSvcRecord>>("QSharedPointer<Tavrix::DeviceSvcRecord>");
    qRegisterMetaType<Tavrix::DeviceNetworkBrowser::Event>("Tavrix::DeviceNetworkBrowser::Event");
}

DeviceNetworkBrowser::~DeviceNetworkBrowser()
{
    if (m_thread) {
        // Waiting without a stop request would hang for as long as run() browses.
        stopRequest();
        stopWiat();
    }
}

bool DeviceNetworkBrowser::isRunning() const
{
    // Turns false once the worker has set its done flag, although m_thread stays set until
    // stopWiat() joins it.
    return m_thread && !m_workerDone.load(std::memory_order_acquire);
}

QList<QSharedPointer<DeviceSvcRecord>> DeviceNetworkBrowser::records() const
{
    std::lock_guard<std::mutex> lock(m_recordsLock);
    return m_records;
}

void DeviceNetworkBrowser::start()
{
    if (m_thread) {
        if (!m_workerDone.load(std::memory_order_acquire))
            return;
        // A worker that ended by itself (browsing failed) and was never joined.
        stopWiat();
    }

    // Both flags are reset before the new thread exists, so the worker cannot see a stop request
    // left from the previous run.
    m_stopRequested.store(false, std::memory_order_release);
    m_workerDone.store(false, std::memory_order_relaxed);
    m_thread = QThread::create([this] { startPorcessing(); });
    m_thread->start(QThread::InheritPriority);
    emit startPorcessingRequest();
}

void DeviceNetworkBrowser::startPorcessing()
{
    run();
    m_workerDone.store(true, std::memory_order_release);
}

void DeviceNetworkBrowser::stopRequest()
{
    if (m_thread)
        m_stopRequested.store(true, std::memory_order_release);
}

bool DeviceNetworkBrowser::stopWiat(unsigned long time)
{
    if (!m_thread)
        return true;
    // On a timeout the thread object is kept and the call can be repeated; destroying a QThread
    // that is still running would abort the program.
    if (!m_thread->wait(time))
        return false;
    m_workerDone.load(std::memory_order_acquire);
    delete m_thread;
    m_thread = nullptr;
    return true;
}

void DeviceNetworkBrowser::setError(Error err, QString msg)
{
    Log::instance()->error(msg, err);
    emit error(err, msg);
}

void DeviceNetworkBrowser::addRecord(QSharedPointer<DeviceSvcRecord> rec)
{
    {
        std::lock_guard<std::mutex> lock(m_recordsLock);
        m_records.append(rec);
    }
    emit stateChanged(rec, EventAdded);
}

void DeviceNetworkBrowser::changeRecord(QSharedPointer<DeviceSvcRecord> rec)
{
    if (!rec)
        return;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_recordsLock);
        for (QSharedPointer<DeviceSvcRecord> &stored : m_records) {
            // The matching entry is replaced, not edited, so lists already returned by records()
            // keep the old record.
            if (rec->isEqual(stored.data())) {
                stored = rec;
                found = true;
                break;
            }
        }
    }
    if (found)
        emit stateChanged(rec, EventChanged);
}

void DeviceNetworkBrowser::removeRecord(QSharedPointer<DeviceSvcRecord> rec)
{
    if (!rec)
        return;
    int index = -1;
    {
        std::lock_guard<std::mutex> lock(m_recordsLock);
        for (int i = 0; i < m_records.size(); ++i) {
            if (rec->isEqual(m_records.at(i).data())) {
                index = i;
                break;
            }
        }
    }
    if (index < 0)
        return;
    // Emitted while the record is still listed, so a receiver may yet find it in records(). The
    // index stays valid across the unlocked gap because the list is changed only from the worker
    // thread.
    emit stateChanged(rec, EventRemoved);
    std::lock_guard<std::mutex> lock(m_recordsLock);
    m_records.removeAt(index);
}

} // namespace Tavrix
