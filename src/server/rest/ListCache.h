#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sanvira::server::rest {

// Serialized list replies kept between writes. An entry is valid while the versions of the lists
// it was built from are unchanged; the versions live in the database (list_versions, bumped by
// triggers inside every writing transaction), so several processes on one database agree on them.
// Bounded by the bytes it holds; the least recently used entries go first.
class ListCache {
public:
    struct Entry {
        std::vector<std::int64_t> versions;
        std::shared_ptr<const std::string> body;
        std::string etag;
    };

    explicit ListCache(std::size_t maxBytes = 64 * 1024 * 1024) : m_maxBytes(maxBytes) {}

    // The entry under key if it was built at exactly these versions.
    std::optional<Entry> find(const std::string& key, const std::vector<std::int64_t>& versions);
    void put(const std::string& key, Entry entry);
    std::size_t bytes() const;

    // The entity tag of a reply: the request it answers and the versions it was built at.
    static std::string etagFor(const std::string& key, const std::vector<std::int64_t>& versions);
    // Whether an If-None-Match header names etag ("*" names any).
    static bool matches(const std::string& ifNoneMatch, const std::string& etag);

private:
    struct Slot {
        Entry entry;
        std::list<std::string>::iterator use;
    };
    mutable std::mutex m_mutex;
    std::size_t m_maxBytes;
    std::size_t m_bytes = 0;
    std::list<std::string> m_uses; // most recent first
    std::unordered_map<std::string, Slot> m_slots;
};

} // namespace sanvira::server::rest
