/*
 * Keeps three sets of modules, found on the buses, by IPv4 address and through network services,
 * and joins them into one device list. Each path obtains an API record and either gives it to a
 * new or existing device object or releases it, so that every record has one owner. Only the bus
 * set is searched again on each listing; the other two change through the add and remove calls.
 * The network browser is created here as well and is stopped when the application object ends.
 */
#include "kesto/kestoresolver.h"

#include "kesto/kesto.h"
#include "kesto/nuvik.h"
#include "kesto/nuviknetbrowser.h"
#include "kesto/nuviksvcrecord.h"
#include "kesto/pevor.h"

#include <nuvikapi.h>
#include <pevorapi.h>

#include <QCoreApplication>

#include <cstring>
#include <vector>

namespace Tavrix {

namespace {

constexpr unsigned LookupTimeoutMs = 5000;

QString recordName(const KestoDevRecord &rec)
{
    // The length is bounded by the array size, so a name that fills the array without a closing
    // zero is not read past its end.
    return QString::fromLatin1(rec.devname, int(strnlen(rec.devname, sizeof(rec.devname))));
}

QString recordSerial(const KestoDevRecord &rec)
{
    return QString::fromLatin1(rec.serial, int(strnlen(rec.serial, sizeof(rec.serial))));
}

// Releases every record that no device took over.
void freeRecords(std::vector<KestoDevRecord> &records, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        Kesto_FreeDevRecordList(&records[i], 1);
}

// A module's record found at an address; released unless a device took it.
class nuvikIpLookup : public IpAddrLookup
{
public:
    nuvikIpLookup(const QHostAddress &addr, const KestoDevRecord &rec, const Error &err)
        : IpAddrLookup(addr, err), m_record(rec)
    {
    }
    ~nuvikIpLookup() override
    {
        if (error().isSuccess() && !m_taken)
            Kesto_FreeDevRecordList(&m_record, 1);
    }
    const KestoDevRecord &take()
    {
        // Turns off the release in the destructor, so the caller has to pass the record on to a
        // device.
        m_taken = true;
        return m_record;
    }

private:
    KestoDevRecord m_record;
    bool m_taken = false;
};

} // namespace

kestoResolver *kestoResolver::resolver()
{
    static kestoResolver *instance = new kestoResolver();
    return instance;
}

QList<QSharedPointer<Device>> kestoResolver::getDevList()
{
    refreshBusDevices();
    QList<QSharedPointer<Device>> list = m_busDevices;
    list += m_ipDevices.values();
    list += m_svcDevices;
    return list;
}

void kestoResolver::refreshBusDevices()
{
    unsigned nuvikCnt = 0;
    unsigned pevorCnt = 0;
    // Without a buffer the calls only report counts: 2 Nuvik and 1 Pevor modules give a buffer of
    // 3 records. If either call fails, the previous device list stays as it was.
    if (Nuvik_UsbGetDevRecordsList(nullptr, 0, 0, &nuvikCnt) < 0 ||
        Pevor_GetDevRecordsList(nullptr, 0, 0, &pevorCnt) < 0)
        return;

    std::vector<KestoDevRecord> records(std::size_t(nuvikCnt) + pevorCnt);
    if (!records.empty())
        std::memset(records.data(), 0, records.size() * sizeof(KestoDevRecord));
    const int nuvikFilled = Nuvik_UsbGetDevRecordsList(records.data(), nuvikCnt, 0, nullptr);
    if (nuvikFilled < 0)
        return;
    // The set of modules can change between counting and filling, so the result is capped at the
    // space reserved for it. The Pevor records then start right behind the Nuvik records actually
    // written, which leaves no gap in the range scanned below.
    const unsigned nuvikGot = qMin(unsigned(nuvikFilled), nuvikCnt);
    const int pevorFilled = Pevor_GetDevRecordsList(records.data() + nuvikGot, pevorCnt, 0, nullptr);
    if (pevorFilled < 0) {
        // A half enumeration would drop every board of the failing bus.
        freeRecords(records, nuvikGot);
        return;
    }
    const unsigned count = nuvikGot + qMin(unsigned(pevorFilled), pevorCnt);

    // Modules found again keep their objects and take the new record; a used
    // record loses its name so that it makes no second device.
    for (auto it = m_busDevices.begin(); it != m_busDevices.end();) {
        auto *dev = qobject_cast<kesto *>(it->data());
        bool found = false;
        for (unsigned i = 0; dev && i < count; ++i) {
            KestoDevRecord &rec = records[i];
            if (rec.devname[0] && recordSerial(rec) == dev->serial() && recordName(rec) == dev->name()) {
                dev->setNewDevrecord(rec);
                rec.devname[0] = '\0';
                found = true;
                break;
            }
        }
        // Erasing drops only this list's reference; a module still held elsewhere lives on until
        // its last shared pointer goes.
        it = found ? it + 1 : m_busDevices.erase(it);
    }

    for (unsigned i = 0; i < count; ++i) {
        KestoDevRecord &rec = records[i];
        if (!rec.devname[0])
            continue; // handed to a device above
        // From here the record either goes to a new device or, with an unknown name, is released.
        const QString name = recordName(rec);
        if (name == QLatin1String("Nuvik"))
            m_busDevices.append(QSharedPointer<Device>(new Nuvik(rec)));
        else if (name == QLatin1String("Pevor"))
            m_busDevices.append(QSharedPointer<Device>(new Pevor(rec)));
        else
            Kesto_FreeDevRecordList(&rec, 1);
    }
}

Error kestoResolver::addIpAddr(QHostAddress addr)
{
    if (addr.protocol() != QAbstractSocket::IPv4Protocol)
        return kesto::error(KESTO_ERR_INVALID_PARAMETER);
    const unsigned int key = addr.toIPv4Address();
    // An address already present counts as success and keeps its device, without another network
    // query.
    if (m_ipDevices.contains(key))
        return Success();
    KestoDevRecord rec;
    std::memset(&rec, 0, sizeof(rec));
    const Error err = kesto::error(Nuvik_MakeDevRecordByIpAddr(&rec, key, 0, LookupTimeoutMs));
    if (err.isSuccess())
        m_ipDevices.insert(key, QSharedPointer<Device>(new Nuvik(rec)));
    return err;
}

QSharedPointer<IpAddrLookup> kestoResolver::lookupIpAddr(QHostAddress addr) const
{
    KestoDevRecord rec;
    std::memset(&rec, 0, sizeof(rec));
    // This error stands for an address that is not IPv4, for which the network is not asked. The
    // method touches no member, which is what lets it run outside the GUI thread.
    Error err = kesto::error(KESTO_ERR_INVALID_PARAMETER);
    if (addr.protocol() == QAbstractSocket::IPv4Protocol)
        err = kesto::error(Nuvik_MakeDevRecordByIpAddr(&rec, addr.toIPv4Address(), 0, LookupTimeoutMs));
    return QSharedPointer<IpAddrLookup>(new nuvikIpLookup(addr, rec, err));
}

Error kestoResolver::addFoundIpAddr(QSharedPointer<IpAddrLookup> lookup)
{
    auto *found = dynamic_cast<nuvikIpLookup *>(lookup.data());
    // A lookup made by some other class is left to the base implementation.
    if (!found)
        return DevicesResolverIpAddr::addFoundIpAddr(lookup);
    if (!found->error().isSuccess())
        return found->error();
    // Another row with the same address may have been quicker.
    const unsigned int key = found->addr().toIPv4Address();
    // When the address is already present, take() is not called, and the lookup releases its
    // record on destruction.
    if (!m_ipDevices.contains(key))
        m_ipDevices.insert(key, QSharedPointer<Device>(new Nuvik(found->take())));
    return Success();
}

void kestoResolver::remIpAddr(QHostAddress addr)
{
    if (addr.protocol() == QAbstractSocket::IPv4Protocol)
        m_ipDevices.remove(addr.toIPv4Address());
}

QStringList kestoResolver::ipSupportedDevs()
{
    return {QStringLiteral("Nuvik")};
}

DeviceNetworkBrowser *kestoResolver::netBrowser()
{
    // Kept to the end: its records release API objects, which must not happen
    // after the API's own state is gone. Its worker, though, ends with the
    // application object, so that no thread browses while static destructors run.
    static nuvikNetBrowser *browser = [] {
        // Registered once, together with the creation of the browser. When the routine runs, the
        // static pointer is already set, so netBrowser() just returns it.
        qAddPostRoutine([] {
            DeviceNetworkBrowser *b = kestoResolver::resolver()->netBrowser();
            b->stopRequest();
            b->stopWiat();
        });
        return new nuvikNetBrowser();
    }();
    return browser;
}

Error kestoResolver::addSvcRec(QSharedPointer<DeviceSvcRecord> rec)
{
    auto *svc = dynamic_cast<nuvikSvcRecord *>(rec.data());
    // A record of another type is not for this family and is skipped without an error.
    if (!svc)
        return Success();
    KestoDevRecord devRec;
    std::memset(&devRec, 0, sizeof(devRec));
    const Error err = svc->makeDevRecord(&devRec, LookupTimeoutMs);
    if (err.isSuccess()) {
        // Both lists grow together, and only on success, so one index fits both when remSvcRec()
        // removes an entry.
        m_svcDevices.append(QSharedPointer<Device>(new Nuvik(devRec)));
        m_svcRecords.append(rec);
    }
    return err;
}

void kestoResolver::updateSvcRec(QSharedPointer<DeviceSvcRecord> rec)
{
    // A changed record has no effect on the module already made from it.
    Q_UNUSED(rec)
}

void kestoResolver::remSvcRec(QSharedPointer<DeviceSvcRecord> rec)
{
    if (!rec)
        return;
    for (int i = 0; i < m_svcRecords.size(); ++i) {
        // Compared by content, because the browser wraps each event in a new object and the
        // pointers would differ.
        if (rec->isEqual(m_svcRecords.at(i).data())) {
            m_svcRecords.removeAt(i);
            m_svcDevices.removeAt(i);
            return;
        }
    }
}

} // namespace Tavrix
