#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include "core/error.h"

#include <map>
#include <mutex>
#include <thread>

class QSettings;
class TavrixDevPlugin;

namespace Tavrix {
class DevicesResolverIpAddr;
class IpAddrLookup;
}

namespace TavrixStudio {

// The user's list of IPv4 addresses of network modules, each with the device
// type expected there and an on/off switch, as a two-column table (type with
// the switch as check box, address). Every enabled address is looked up in a
// worker thread and what answers is handed to the resolver of its device type,
// so the next device-list refresh finds it; an address that does not answer is
// logged and marked in its row (colour, icon, tool tip with the error).
// Stored in "IpAddrConfig" (array "AddrList") of the environment's group.
// Threads: GUI thread only; each lookup runs in a thread of its own, reports
// back queued and is waited for when the application quits.
class IpAddrConfig : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Longest wait for the lookups under way: more than a lookup may take.
    static constexpr int LookupWaitMs = 10000;
    // How long a device-list refresh waits for them: a module that is there
    // answers well within it, one that is not holds the list no longer (its
    // row is marked when its lookup gives up).
    static constexpr int RefreshWaitMs = 2000;

    // Serves the families of the run context's device tree.
    explicit IpAddrConfig(QObject *parent = nullptr);
    IpAddrConfig(const QList<TavrixDevPlugin *> &plugins, QObject *parent);
    // Waits for the lookups still running; their results are dropped.
    ~IpAddrConfig() override;

    // Runs the event loop until every enabled address has been looked up, at
    // most timeoutMs; true when none is still under way.
    bool waitForLookups(int timeoutMs = LookupWaitMs);

    // Device type names that can be reached by address, sorted.
    QStringList supportedDevs() const;

    // Four dotted decimal octets (0 to 255, one to three digits each, leading
    // zeros allowed and read as decimal); a null address for anything else.
    static QHostAddress addressFromText(const QString &text);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Column 0's check box switches the record; always false, the row is
    // refreshed through dataChanged.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The last lookup under way has finished.
    void lookupsFinished();
    // A lookup thread has put a result in the list of finished lookups;
    // taken in the GUI thread.
    void lookupReady();

public slots:
    // Ignored for a type no resolver serves or an address that is not IPv4.
    void addRecord(QString devname, QHostAddress ip_addr, bool enabled = true);
    void remRecord(int idx);
    void enableRecord(int idx, bool enable);
    void loadSettings(QSettings &set);
    void saveSettings(QSettings &set) const;

private:
    enum class Lookup { None, Running, Answered, Failed };

    struct Record
    {
        bool enabled = false;
        QString devName;
        QHostAddress addr;
        Lookup lookup = Lookup::None;
        Tavrix::Error lookupError;
        // Matches a finished lookup to the row that is still waiting for it.
        quint64 lookupId = 0;
    };

    void setPlugins(const QList<TavrixDevPlugin *> &plugins);
    void setupLookups();
    // Starts looking for the record's device in the pool.
    void startLookup(int idx);
    void takeFinishedLookups();
    // Waits for every lookup thread to end.
    void joinLookups();
    void lookupDone(quint64 id, QSharedPointer<Tavrix::IpAddrLookup> found);
    bool lookupsRunning() const;

    QHash<QString, Tavrix::DevicesResolverIpAddr *> m_resolvers;
    QVector<Record> m_records;
    quint64 m_lastLookupId = 0;
    // Results handed from the lookup threads, under a standard mutex so that
    // the thread checker sees the hand-over.
    std::mutex m_finishedLock;
    QList<QPair<quint64, QSharedPointer<Tavrix::IpAddrLookup>>> m_finished;
    // The running lookups by id, each joined once its result is taken.
    std::map<quint64, std::thread> m_lookupThreads;
};

} // namespace TavrixStudio
