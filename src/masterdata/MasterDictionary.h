#pragma once
// A master table's dictionary: look-up by key, enumeration in the order the rows were read (the
// catalogue's hashtag order and the "All" listing depend on it).

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

template <class Key, class Value>
class MasterDictionary {
public:
    using Entry = std::pair<Key, Value>;

    // False, changing nothing, when the key is already present.
    bool TryAdd(const Key& key, Value value) {
        auto [it, added] = index.try_emplace(key, entries.size());
        if (!added) return false;
        entries.emplace_back(key, std::move(value));
        return true;
    }

    const Value* Find(const Key& key) const {
        auto found = index.find(key);
        return found == index.end() ? nullptr : &entries[found->second].second;
    }
    bool ContainsKey(const Key& key) const { return index.count(key) != 0; }

    std::size_t Count() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }
    void Reserve(std::size_t count) {
        entries.reserve(count);
        index.reserve(count);
    }

    auto begin() const { return entries.cbegin(); }
    auto end() const { return entries.cend(); }

private:
    std::vector<Entry> entries;
    std::unordered_map<Key, std::size_t> index;
};
