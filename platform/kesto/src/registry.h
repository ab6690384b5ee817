#pragma once
// Table of live API objects behind opaque pointers: an unknown or released pointer is
// found missing instead of being dereferenced, and a lookup keeps the object alive
// while a call uses it, even if another thread releases it meanwhile.

#include <memory>
#include <mutex>
#include <unordered_map>

namespace kestosim {

template <class Key, class T> class Registry
{
public:
    void insert(Key key, std::shared_ptr<T> object)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_objects[key] = std::move(object);
    }
    std::shared_ptr<T> find(Key key) const
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        auto it = m_objects.find(key);
        return it == m_objects.end() ? nullptr : it->second;
    }
    std::shared_ptr<T> take(Key key)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        auto it = m_objects.find(key);
        if (it == m_objects.end())
            return nullptr;
        std::shared_ptr<T> object = std::move(it->second);
        m_objects.erase(it);
        return object;
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<Key, std::shared_ptr<T>> m_objects;
};

} // namespace kestosim
