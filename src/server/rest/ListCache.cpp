/*
 * Keeps finished reply bodies in memory, with a hash map for lookup and a list of keys in order of
 * use for eviction. Each slot holds an iterator to its own key in that list, so the two containers
 * must change together, under the one mutex. The static helpers handle entity tags and touch none
 * of this state.
 */
#include "rest/ListCache.h"

#include <QCryptographicHash>

namespace sanvira::server::rest {

std::optional<ListCache::Entry> ListCache::find(const std::string& key, const std::vector<std::int64_t>& versions) {
    std::lock_guard lock(m_mutex);
    auto it = m_slots.find(key);
    // An entry at other versions counts as a miss but stays until put replaces it or eviction
    // reaches it.
    if (it == m_slots.end() || it->second.entry.versions != versions)
        return std::nullopt;
    // Moves the key to the front without copying it; splice keeps list iterators valid, so the
    // slot's use still points to it.
    m_uses.splice(m_uses.begin(), m_uses, it->second.use);
    // The copy shares the body through its pointer, so a reply can still be sent after its entry
    // is evicted.
    return it->second.entry;
}

// The body must not be null, as its size is read at once.
void ListCache::put(const std::string& key, Entry entry) {
    const std::size_t size = entry.body->size() + key.size();
    std::lock_guard lock(m_mutex);
    // The old entry goes before the size test, so even a refused reply leaves no outdated one
    // behind.
    if (auto it = m_slots.find(key); it != m_slots.end()) {
        m_bytes -= it->second.entry.body->size() + key.size();
        m_uses.erase(it->second.use);
        m_slots.erase(it);
    }
    if (size > m_maxBytes / 4)
        return; // one huge reply must not push out every other clinic
    while (m_bytes + size > m_maxBytes && !m_uses.empty()) {
        auto last = m_slots.find(m_uses.back());
        m_bytes -= last->second.entry.body->size() + last->first.size();
        m_slots.erase(last);
        m_uses.pop_back();
    }
    m_uses.push_front(key);
    m_slots.emplace(key, Slot{std::move(entry), m_uses.begin()});
    m_bytes += size;
}

std::size_t ListCache::bytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

std::string ListCache::etagFor(const std::string& key, const std::vector<std::int64_t>& versions) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(key.data(), static_cast<qsizetype>(key.size())));
    for (std::int64_t v : versions) {
        // The newline keeps versions apart: 1, 23 and 12, 3 would otherwise hash alike.
        const std::string text = "\n" + std::to_string(v);
        hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    }
    return "\"" + hash.result().left(16).toHex().toStdString() + "\"";
}

// Tags made by etagFor contain only quotes and hex digits, so splitting the header at commas
// cannot cut one in half.
bool ListCache::matches(const std::string& ifNoneMatch, const std::string& etag) {
    std::size_t pos = 0;
    while (pos <= ifNoneMatch.size()) {
        std::size_t end = ifNoneMatch.find(',', pos);
        if (end == std::string::npos)
            end = ifNoneMatch.size();
        std::size_t b = pos, e = end;
        while (b < e && (ifNoneMatch[b] == ' ' || ifNoneMatch[b] == '\t'))
            ++b;
        while (e > b && (ifNoneMatch[e - 1] == ' ' || ifNoneMatch[e - 1] == '\t'))
            --e;
        std::string_view tag(ifNoneMatch.data() + b, e - b);
        if (tag.starts_with("W/")) // weak comparison, as If-None-Match asks
            tag.remove_prefix(2);
        if (tag == "*" || tag == etag)
            return true;
        pos = end + 1;
    }
    return false;
}

} // namespace sanvira::server::rest
