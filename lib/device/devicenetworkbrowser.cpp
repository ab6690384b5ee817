#include "devicenetworkbrowser.h"

#include "log.h"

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
    return m_thread && m_thread->isRunning();
}

QList<QSharedPointer<DeviceSvcRecord>> DeviceNetworkBrowser::records() const
{
    std::lock_guard<std::mutex> lock(m_recordsLock);
    return m_records;
}

void DeviceNetworkBrowser::start()
{
    if (m_thread) {
        if (m_thread->isRunning())
            return;
        // A worker that ended by itself (browsing failed) and was never joined.
        stopWiat();
    }

    m_stopRequested.store(false, std::memory_order_release);
    m_thread = new QThread;
    // The browser stays in its own thread; a helper object in the worker gives
    // the queued start call a place to run, so the browser never has to be moved
    // back (which fails when the worker's loop quits before the call arrives).
    m_threadContext = new QObject;
    m_threadContext->moveToThread(m_thread);
    connect(this, &DeviceNetworkBrowser::startPorcessingRequest, m_threadContext, [this] { startPorcessing(); });
    m_thread->start(QThread::InheritPriority);
    emit startPorcessingRequest();
}

void DeviceNetworkBrowser::startPorcessing()
{
    run();
    // Nothing else runs in the worker: let it end so that stopWiat() returns.
    QThread::currentThread()->quit();
}

void DeviceNetworkBrowser::stopRequest()
{
    if (!m_thread)
        return;
    m_stopRequested.store(true, std::memory_order_release);
    m_thread->quit();
}

bool DeviceNetworkBrowser::stopWiat(unsigned long time)
{
    if (!m_thread)
        return true;
    if (!m_thread->wait(time))
        return false;
    releaseThread();
    return true;
}

void DeviceNetworkBrowser::releaseThread()
{
    // The worker has ended: a start call still queued for it dies with the helper.
    delete m_threadContext;
    m_threadContext = nullptr;
    delete m_thread;
    m_thread = nullptr;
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
    emit stateChanged(rec, EventRemoved);
    std::lock_guard<std::mutex> lock(m_recordsLock);
    m_records.removeAt(index);
}

} // namespace Tavrix
