/*
 * Wraps a service record of the module API in Qt values. Each call that reads the record runs
 * under its lock, which also guards the cached address; 0 from the API counts as success, and for
 * the comparison as a match.
 */
#include "kesto/nuviksvcrecord.h"

#include "kesto/kesto.h"

#include <cstring>

namespace Tavrix {

namespace {
constexpr unsigned ResolveTimeoutMs = 5000;
} // namespace

nuvikSvcRecord::nuvikSvcRecord(NuvikSvcRecord rec) : m_rec(rec) {}

nuvikSvcRecord::~nuvikSvcRecord()
{
    Nuvik_EthSvcRecordFree(m_rec);
}

QString nuvikSvcRecord::instanceName() const
{
    char name[NUVIK_INSTANCE_NAME_SIZE] = {};
    std::lock_guard<std::mutex> lock(m_lock);
    if (Nuvik_EthSvcRecordGetInstanceName(m_rec, name, sizeof(name)) != 0)
        return QString();
    // strnlen bounds the length in case the buffer comes back full, without a terminator.
    return QString::fromUtf8(name, int(strnlen(name, sizeof(name))));
}

QString nuvikSvcRecord::deviceName() const
{
    return QStringLiteral("Nuvik");
}

QString nuvikSvcRecord::deviceSerial() const
{
    char serial[KESTO_SERIAL_SIZE] = {};
    std::lock_guard<std::mutex> lock(m_lock);
    if (Nuvik_EthSvcRecordGetDevSerial(m_rec, serial, sizeof(serial)) != 0)
        return QString();
    return QString::fromLatin1(serial, int(strnlen(serial, sizeof(serial))));
}

QHostAddress nuvikSvcRecord::hostAddress() const
{
    // Held through the resolve, so other calls on this record can wait up to 5 s; a failure caches
    // nothing and the next call tries again.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_hostAddr.isNull()) {
        uint32_t addr = 0;
        if (Nuvik_EthSvcRecordResolveIPv4Addr(m_rec, &addr, ResolveTimeoutMs) == 0)
            m_hostAddr = QHostAddress(quint32(addr));
    }
    return m_hostAddr;
}

bool nuvikSvcRecord::isEqual(DeviceSvcRecord *other) const
{
    auto *o = dynamic_cast<nuvikSvcRecord *>(other);
    if (!o)
        return false;
    // Must come before the locks: one mutex cannot be locked twice by the same thread.
    if (o == this)
        return true;
    // Both locks at once, so two threads comparing the pair in opposite order
    // cannot dead-lock.
    std::unique_lock<std::mutex> a(m_lock, std::defer_lock);
    std::unique_lock<std::mutex> b(o->m_lock, std::defer_lock);
    std::lock(a, b);
    return Nuvik_EthSvcRecordIsSameInstance(m_rec, o->m_rec) == 0;
}

Error nuvikSvcRecord::makeDevRecord(KestoDevRecord *rec, unsigned tout) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return kesto::error(Nuvik_MakeDevRecordByEthSvc(rec, m_rec, 0, tout));
}

} // namespace Tavrix
