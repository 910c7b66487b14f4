#pragma once
// A master table's dictionary: look-up by key, enumeration in the order the rows were read (the
// catalogue's hashtag order and the "All" listing depend on it).
//
// Records never move once added: a record (and a text of its pool) handed out stays valid until
// the dictionary is replaced or cleared, however many records are added after it. Records sit in a
// deque (no copy of everything when it grows) and the index is one flat array of positions.

#include "masterdata/TextPool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

template <class Key, class Value>
class MasterDictionary {
public:
    using Entry = std::pair<Key, Value>;

    // False, changing nothing, when the key is already present.
    bool TryAdd(const Key& key, Value value) {
        if (Find(key)) return false;
        if ((entries.size() + 1) * 2 > slots.size()) Rehash(std::max<std::size_t>(16, slots.size() * 2));
        entries.emplace_back(key, std::move(value));
        Place(static_cast<std::uint32_t>(entries.size()));
        return true;
    }

    const Value* Find(const Key& key) const {
        if (slots.empty()) return nullptr;
        for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & (slots.size() - 1)) {
            std::uint32_t position = slots[slot];
            if (position == 0) return nullptr;
            const Entry& entry = entries[position - 1];
            if (entry.first == key) return &entry.second;
        }
    }
    bool ContainsKey(const Key& key) const { return Find(key) != nullptr; }

    std::size_t Count() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }
    // Sizes the index for that many records.
    void Reserve(std::size_t count) {
        std::size_t size = 16;
        while (size < count * 2) size *= 2;
        if (size > slots.size()) Rehash(size);
    }
    void Clear() { *this = MasterDictionary(); }

    // Where the records' texts are kept when a record holds views rather than strings.
    TextPool& Texts() { return texts; }

    auto begin() const { return entries.cbegin(); }
    auto end() const { return entries.cend(); }

private:
    // Fibonacci hashing: the top bits of the product, so keys that differ only in high bits (or are
    // multiples of a power of two) still spread over the slots.
    std::size_t SlotOf(const Key& key) const {
        std::uint64_t mixed = static_cast<std::uint64_t>(std::hash<Key>{}(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(mixed >> (64 - bits));
    }

    void Place(std::uint32_t position) {
        std::size_t slot = SlotOf(entries[position - 1].first);
        while (slots[slot] != 0) slot = (slot + 1) & (slots.size() - 1);
        slots[slot] = position;
    }

    void Rehash(std::size_t size) {
        slots.assign(size, 0);
        bits = 0;
        while ((std::size_t{1} << bits) < size) ++bits;
        for (std::size_t position = 1; position <= entries.size(); ++position) Place(static_cast<std::uint32_t>(position));
    }

    std::deque<Entry> entries;
    std::vector<std::uint32_t> slots;  // a position in entries + 1; 0 is a free slot; at most half full
    int bits = 0;                      // slots.size() == 2^bits
    TextPool texts;
};
