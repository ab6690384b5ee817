#pragma once

#include "core/error.h"
#include "device/devicesvcrecord.h"

#include <kestoapi.h>
#include <nuvikapi.h>

#include <mutex>

namespace Tavrix {

// A Nuvik module announced as a network service. Owns the API's service
// record and releases it with the last shared pointer.
//
// Threads: made in the browsing thread, then read in the GUI thread while the
// browser still compares it; every use of the API record takes the record's
// lock, since the API allows one thread at a time per record.
class nuvikSvcRecord : public DeviceSvcRecord
{
public:
    // Takes ownership of rec.
    explicit nuvikSvcRecord(NuvikSvcRecord rec);
    ~nuvikSvcRecord() override;

    // UTF-8 name as the module announces it; empty when it cannot be read.
    QString instanceName() const override;
    QString deviceName() const override;
    // Latin-1; empty when it cannot be read.
    QString deviceSerial() const override;
    // Resolved on first use (up to 5 s) and then cached; null while it fails.
    QHostAddress hostAddress() const override;
    bool isEqual(DeviceSvcRecord *other) const override;

    // Device record of the module behind the service (Nuvik_MakeDevRecordByEthSvc).
    Error makeDevRecord(KestoDevRecord *rec, unsigned tout) const;

private:
    nuvikSvcRecord(const nuvikSvcRecord &) = delete;
    nuvikSvcRecord &operator=(const nuvikSvcRecord &) = delete;

    NuvikSvcRecord m_rec;
    mutable std::mutex m_lock;
    mutable QHostAddress m_hostAddr;
};

} // namespace Tavrix
