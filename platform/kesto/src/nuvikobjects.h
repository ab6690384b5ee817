#pragma once
// Objects behind the opaque pointers of the Nuvik API. They are kept in registries
// under numeric ids disguised as pointers, so stale or foreign pointers are refused.
// The tables are thread-safe; one object is used by one thread at a time.

#include "nuvikapi.h"
#include "registry.h"
#include "world.h"

#include <atomic>
#include <cstdint>
#include <string>

struct NuvikSvcRecordTag
{
    kestosim::ServiceInfo info;
};

struct NuvikBrowseContextTag
{
    std::shared_ptr<kestosim::BrowseQueue> queue;
};

struct NuvikEthConfigTag
{
    kestosim::EthSettings settings;
    bool newPassword = false;
    std::string password;
};

namespace kestosim {

template <class Tag> class ObjectTable
{
public:
    Tag *add(std::shared_ptr<Tag> object)
    {
        std::uintptr_t id = m_next.fetch_add(0x10);
        m_registry.insert(id, std::move(object));
        return reinterpret_cast<Tag *>(id);
    }
    std::shared_ptr<Tag> find(Tag *p) const { return m_registry.find(reinterpret_cast<std::uintptr_t>(p)); }
    std::shared_ptr<Tag> take(Tag *p) { return m_registry.take(reinterpret_cast<std::uintptr_t>(p)); }

private:
    Registry<std::uintptr_t, Tag> m_registry;
    std::atomic<std::uintptr_t> m_next{0x5e0000};
};

ObjectTable<NuvikSvcRecordTag> &svcRecords();
ObjectTable<NuvikBrowseContextTag> &browseContexts();
ObjectTable<NuvikEthConfigTag> &ethConfigs();

} // namespace kestosim
