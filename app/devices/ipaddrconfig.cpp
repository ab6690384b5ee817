/*
 * Keeps a table of device types and IP addresses and looks for a device at each enabled address in
 * a separate thread. A thread only asks the network: it puts its result into m_finished under the
 * lock and emits lookupReady, and the queued takeFinishedLookups then passes the result to the
 * resolver and updates the row in the model's own thread. Rows and results are matched by lookup
 * id, never by row number, because rows can go while a thread runs. The plugins must be set before
 * records are added or loaded, since addRecord ignores types without a resolver.
 */
#include "devices/ipaddrconfig.h"

#include "core/log.h"
#include "device/devicesresolver.h"
#include "device/devicesresolveripaddr.h"
#include "device/ipaddrlookup.h"
#include "device/settingsvalue.h"
#include "device/tavrixdevplugin.h"
#include "devices/devicetree.h"
#include "shell/framework/runcontext.h"

#include <QApplication>
#include <QBrush>
#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace TavrixStudio {

namespace {

const QString groupName = QStringLiteral("IpAddrConfig");
const QString arrayName = QStringLiteral("AddrList");
const QString addrKey = QStringLiteral("IpAddr");
const QString nameKey = QStringLiteral("DevName");
const QString enabledKey = QStringLiteral("Enabled");

// Far more than anybody types in; a damaged store must not make start-up
// probe thousands of addresses.
constexpr int MaxStoredRecords = 256;

} // namespace

IpAddrConfig::IpAddrConfig(QObject *parent) : QAbstractTableModel(parent)
{
    setupLookups();
    // The device tree has to exist already: without it no resolver is known, and every record
    // added later is ignored.
    if (DeviceTree *tree = RunContext::instance()->deviceTree())
        setPlugins(tree->devPlugins());
}

IpAddrConfig::IpAddrConfig(const QList<TavrixDevPlugin *> &plugins, QObject *parent)
    : QAbstractTableModel(parent)
{
    setupLookups();
    setPlugins(plugins);
}

void IpAddrConfig::setupLookups()
{
    // The signal is emitted from lookup threads. Queuing moves the work to the model's thread, so
    // m_records needs no lock.
    connect(this, &IpAddrConfig::lookupReady, this, &IpAddrConfig::takeFinishedLookups, Qt::QueuedConnection);
    // No lookup still asks the network when the application ends: the module
    // API's state does not outlive main().
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &IpAddrConfig::joinLookups);
}

// Has to wait, because the threads use this object's lock, list and signal. It can take as long as
// the slowest lookup.
IpAddrConfig::~IpAddrConfig()
{
    // Their results are dropped with this object.
    joinLookups();
    const std::lock_guard<std::mutex> lock(m_finishedLock);
    m_finished.clear();
}

// Waits also for threads whose rows have been removed or switched off. Results stay in m_finished;
// a takeFinishedLookups still queued finds no thread for them and skips its own join.
void IpAddrConfig::joinLookups()
{
    for (auto &entry : m_lookupThreads)
        entry.second.join();
    m_lookupThreads.clear();
}

void IpAddrConfig::startLookup(int idx)
{
    Record &rec = m_records[idx];
    Tavrix::DevicesResolverIpAddr *resolver = m_resolvers.value(rec.devName);
    if (!resolver)
        return;
    // The thread below gets copies of the address and the id instead of a reference to the record,
    // since m_records may move its elements while the lookup runs.
    rec.lookup = Lookup::Running;
    rec.lookupError = Tavrix::Success();
    rec.lookupId = ++m_lastLookupId;
    const quint64 id = rec.lookupId;
    const QHostAddress addr = rec.addr;
    // One thread per lookup: they wait for the network, not for the processor.
    m_lookupThreads.emplace(id, std::thread([this, resolver, addr, id] {
        const QSharedPointer<Tavrix::IpAddrLookup> found = resolver->lookupIpAddr(addr);
        {
            // The lock covers just the append, not the slow lookup before it. The result is stored
            // before the signal goes out, so the slot is sure to find it.
            const std::lock_guard<std::mutex> lock(m_finishedLock);
            m_finished.append(qMakePair(id, found));
        }
        emit lookupReady();
    }));
}

void IpAddrConfig::takeFinishedLookups()
{
    QList<QPair<quint64, QSharedPointer<Tavrix::IpAddrLookup>>> finished;
    {
        const std::lock_guard<std::mutex> lock(m_finishedLock);
        // Swapping empties the shared list at once and keeps the lock short. If two lookups end
        // before the slot runs, its first call takes both results and the second finds an empty
        // list.
        finished.swap(m_finished);
    }
    for (const auto &done : qAsConst(finished)) {
        // The thread has handed over its result: it is about to end.
        const auto thread = m_lookupThreads.find(done.first);
        if (thread != m_lookupThreads.end()) {
            thread->second.join();
            m_lookupThreads.erase(thread);
        }
        lookupDone(done.first, done.second);
    }
}

// Runs in the model's thread. The row is found by id: if row 0 is removed while row 2 waits for
// lookup 7, the result still reaches that record, now at row 1.
void IpAddrConfig::lookupDone(quint64 id, QSharedPointer<Tavrix::IpAddrLookup> found)
{
    // A row removed or switched off meanwhile no longer wants the result.
    int row = -1;
    for (int i = 0; i < m_records.size() && row < 0; ++i) {
        if (m_records.at(i).lookupId == id)
            row = i;
    }
    if (row >= 0) {
        Record &rec = m_records[row];
        Tavrix::DevicesResolverIpAddr *resolver = m_resolvers.value(rec.devName);
        const Tavrix::Error err = found && resolver ? resolver->addFoundIpAddr(found) : Tavrix::Success();
        // Zero means that no result is awaited, so the record cannot match a second time.
        rec.lookupId = 0;
        rec.lookupError = err;
        rec.lookup = err.isSuccess() ? Lookup::Answered : Lookup::Failed;
        if (!err.isSuccess()) {
            Tavrix::Log::instance()->report(
                Tavrix::LogLevel::LevelWarning,
                tr("No %1 device answered at the address %2").arg(rec.devName, rec.addr.toString()), nullptr,
                err);
        }
        emit dataChanged(index(row, 0), index(row, 1));
    }
    // Also reached for a dropped result, so lookupsFinished can come more than once; whoever
    // listens must cope with repeats.
    if (!lookupsRunning())
        emit lookupsFinished();
}

bool IpAddrConfig::lookupsRunning() const
{
    for (const Record &rec : m_records) {
        if (rec.lookup == Lookup::Running)
            return true;
    }
    return false;
}

// Runs a nested event loop, since the results arrive through queued calls that a plain blocking
// wait would hold up. Other events are handled meanwhile, so rows may change before this returns.
bool IpAddrConfig::waitForLookups(int timeoutMs)
{
    if (!lookupsRunning())
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    connect(this, &IpAddrConfig::lookupsFinished, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop ends on the signal or on the timeout, so the state is checked again to tell which
    // it was.
    return !lookupsRunning();
}

void IpAddrConfig::setPlugins(const QList<TavrixDevPlugin *> &plugins)
{
    for (TavrixDevPlugin *plugin : plugins) {
        // Resolvers without IP address support, and plugins that return no resolver, give null
        // here and are passed over. If two resolvers support the same name, the later one replaces
        // the earlier.
        auto *resolver = dynamic_cast<Tavrix::DevicesResolverIpAddr *>(plugin->resolver());
        if (!resolver)
            continue;
        const QStringList names = resolver->ipSupportedDevs();
        for (const QString &name : names)
            m_resolvers.insert(name, resolver);
    }
}

QStringList IpAddrConfig::supportedDevs() const
{
    QStringList names = m_resolvers.keys();
    names.sort();
    return names;
}

QHostAddress IpAddrConfig::addressFromText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return QHostAddress();
    quint32 addr = 0;
    for (int i = 1; i <= 4; ++i) {
        const int octet = m.captured(i).toInt();
        if (octet > 255)
            return QHostAddress();
        addr = (addr << 8) | quint32(octet);
    }
    return QHostAddress(addr);
}

int IpAddrConfig::rowCount(const QModelIndex &parent) const
{
    // A flat table: cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_records.size();
}

int IpAddrConfig::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant IpAddrConfig::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size())
        return QVariant();
    const Record &rec = m_records.at(index.row());
    if (index.column() == 0) {
        if (role == Qt::DisplayRole)
            return rec.devName;
        if (role == Qt::CheckStateRole)
            return rec.enabled ? Qt::Checked : Qt::Unchecked;
    } else if (index.column() == 1 && role == Qt::DisplayRole) {
        return rec.addr.toString();
    }
    // Type, address and tick are answered above for every row. The lookup state below concerns
    // enabled rows only, so a disabled row has no tooltip, colour or icon.
    if (!rec.enabled)
        return QVariant();
    switch (role) {
    case Qt::ToolTipRole:
        switch (rec.lookup) {
        case Lookup::Running:
            return tr("Looking for the device at this address...");
        case Lookup::Answered:
            return tr("The device answered at this address");
        case Lookup::Failed:
            return tr("No answer at this address: %1").arg(rec.lookupError.msg());
        case Lookup::None:
            break;
        }
        break;
    case Qt::ForegroundRole:
        if (rec.lookup == Lookup::Failed)
            return QBrush(Qt::red);
        if (rec.lookup == Lookup::Running)
            return QBrush(Qt::gray);
        break;
    case Qt::DecorationRole:
        if (index.column() == 1 && rec.lookup == Lookup::Failed)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant IpAddrConfig::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section == 0)
            return tr("Device type");
        if (section == 1)
            return tr("IP address");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags IpAddrConfig::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool IpAddrConfig::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.isValid() && index.column() == 0 && role == Qt::CheckStateRole)
        enableRecord(index.row(), value.toInt() == Qt::Checked);
    return false;
}

// Ignores, without a message, a type that no resolver supports and an address that is not IPv4,
// which includes a null one. An enabled record starts its lookup at once, a disabled one is only
// listed.
void IpAddrConfig::addRecord(QString devname, QHostAddress ip_addr, bool enabled)
{
    Tavrix::DevicesResolverIpAddr *resolver = m_resolvers.value(devname);
    if (!resolver || ip_addr.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    const int row = m_records.size();
    beginInsertRows(QModelIndex(), row, row);
    Record rec;
    rec.enabled = enabled;
    rec.devName = devname;
    rec.addr = ip_addr;
    m_records.append(rec);
    if (enabled)
        startLookup(row);
    endInsertRows();
}

// A running lookup is not interrupted: its thread goes on, and lookupDone drops the result because
// no record has that id any more.
void IpAddrConfig::remRecord(int idx)
{
    if (idx < 0 || idx >= m_records.size())
        return;
    beginRemoveRows(QModelIndex(), idx, idx);
    // A copy, because the type, the address and the lookup state are still needed while and after
    // the record is removed.
    const Record rec = m_records.at(idx);
    if (Tavrix::DevicesResolverIpAddr *resolver = m_resolvers.value(rec.devName))
        resolver->remIpAddr(rec.addr);
    m_records.remove(idx);
    endRemoveRows();
    // If this was the last running lookup, waiting callers are released now and not only when its
    // thread ends.
    if (rec.lookup == Lookup::Running && !lookupsRunning())
        emit lookupsFinished();
}

void IpAddrConfig::enableRecord(int idx, bool enable)
{
    // An unchanged state ends here, so ticking an enabled row again starts no second lookup.
    if (idx < 0 || idx >= m_records.size() || m_records.at(idx).enabled == enable)
        return;
    Record &rec = m_records[idx];
    const bool wasRunning = rec.lookup == Lookup::Running;
    rec.enabled = enable;
    rec.lookup = Lookup::None;
    // Cuts the tie to an earlier lookup. When a row is switched off and on quickly, lookups 3 and
    // 4 may both be running for it, but only the result of 4 still matches.
    rec.lookupId = 0;
    if (enable) {
        startLookup(idx);
    } else if (Tavrix::DevicesResolverIpAddr *resolver = m_resolvers.value(rec.devName)) {
        resolver->remIpAddr(rec.addr);
    }
    emit dataChanged(index(idx, 0), index(idx, 1));
    if (wasRunning && !lookupsRunning())
        emit lookupsFinished();
}

// Adds the stored records to those already in the list, so an enabled one begins its lookup during
// loading.
void IpAddrConfig::loadSettings(QSettings &set)
{
    set.beginGroup(groupName);
    const int size = set.beginReadArray(arrayName);
    // Only the elements really stored, whatever "size" claims.
    QList<int> indices;
    const QStringList groups = set.childGroups();
    for (const QString &group : groups) {
        bool ok = false;
        const int i = group.toInt(&ok);
        // The group names count from 1 and setArrayIndex from 0, so group "3" is index 2. Names
        // that are not numbers, or lie beyond the stored size, are left out.
        if (ok && i >= 1 && i <= size)
            indices.append(i - 1);
    }
    // childGroups may list "10" before "2"; sorting by number restores the saved order and makes
    // the limit below keep the first records.
    std::sort(indices.begin(), indices.end());
    if (indices.size() > MaxStoredRecords)
        indices.erase(indices.begin() + MaxStoredRecords, indices.end());

    for (int i : qAsConst(indices)) {
        set.setArrayIndex(i);
        const QVariant addrValue = set.value(addrKey);
        const QVariant nameValue = set.value(nameKey);
        // A damaged entry of another type, for instance a list, is skipped instead of being
        // converted to some text.
        if (addrValue.userType() != QMetaType::QString || nameValue.userType() != QMetaType::QString)
            continue;
        const QHostAddress addr = addressFromText(addrValue.toString());
        if (addr.isNull())
            continue;
        // Without a usable stored tick the record is loaded as disabled, so its address is not
        // asked.
        addRecord(nameValue.toString(), addr, Tavrix::SettingsValue::boolOr(set.value(enabledKey), false));
    }
    set.endArray();
    set.endGroup();
}

// Stores type, address and tick but no lookup result, so enabled addresses are asked again after
// the next load.
void IpAddrConfig::saveSettings(QSettings &set) const
{
    set.beginGroup(groupName);
    // Drops the old elements first: going from five records to three would otherwise leave groups
    // 4 and 5 in the store.
    set.remove(arrayName);
    // Passing the size has it stored even for an empty list, where no element is written.
    set.beginWriteArray(arrayName, m_records.size());
    for (int i = 0; i < m_records.size(); ++i) {
        const Record &rec = m_records.at(i);
        set.setArrayIndex(i);
        set.setValue(addrKey, rec.addr.toString());
        set.setValue(nameKey, rec.devName);
        set.setValue(enabledKey, rec.enabled);
    }
    set.endArray();
    set.endGroup();
}

} // namespace TavrixStudio
