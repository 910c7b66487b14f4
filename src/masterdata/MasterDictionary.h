#pragma once
// A master table's dictionary: look-up by key, enumeration in the order the rows were read (the
// catalogue's hashtag order and the "All" listing depend on it).
//
// Records never move once added: a record (and a text of its pool) handed out stays valid until
// the dictionary is replaced or cleared, however many records are added after it. Records sit in
// chunks that double in size up to 256 KiB and then hold about 2 MiB each (a small table stays
// small, a large one grows without copying and fills large pages), and the index is one flat array
// of positions.

#include "masterdata/RecordBlock.h"
#include "masterdata/TextPool.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <class Key, class Value>
class MasterDictionary {
public:
    using Entry = std::pair<Key, Value>;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        Iterator() = default;
        const Entry& operator*() const { return owner->At(position); }
        const Entry* operator->() const { return &owner->At(position); }
        Iterator& operator++() {
            ++position;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++position;
            return before;
        }
        bool operator==(const Iterator& other) const { return position == other.position; }

    private:
        friend class MasterDictionary;
        Iterator(const MasterDictionary* owner_, std::size_t position_) : owner(owner_), position(position_) {}
        const MasterDictionary* owner = nullptr;
        std::size_t position = 0;
    };

    MasterDictionary() = default;
    MasterDictionary(const MasterDictionary&) = delete;
    MasterDictionary& operator=(const MasterDictionary&) = delete;
    MasterDictionary(MasterDictionary&& other) noexcept
        : chunks(std::move(other.chunks)), count(std::exchange(other.count, 0)), slots(std::move(other.slots)),
          bits(std::exchange(other.bits, 0)), texts(std::move(other.texts)) {
        other.chunks.clear();
        other.slots.clear();
    }
    MasterDictionary& operator=(MasterDictionary&& other) noexcept {
        MasterDictionary taken(std::move(other));
        std::swap(chunks, taken.chunks);
        std::swap(count, taken.count);
        std::swap(slots, taken.slots);
        std::swap(bits, taken.bits);
        std::swap(texts, taken.texts);
        return *this;  // the old records end with `taken`
    }
    ~MasterDictionary() {
        if constexpr (!std::is_trivially_destructible_v<Entry>)
            for (std::size_t position = 0; position < count; ++position) Slot(position)->~Entry();
    }

    // False, changing nothing, when the key is already present.
    bool TryAdd(const Key& key, Value value) {
        if (Find(key)) return false;
        if ((count + 1) * 2 > slots.size()) Rehash(std::max<std::size_t>(16, slots.size() * 2));
        auto [chunk, offset] = Locate(count);
        if (chunk == chunks.size()) chunks.emplace_back(ChunkEntries(chunk) * sizeof(Entry));
        new (Slot(count)) Entry(key, std::move(value));
        ++count;
        Place(static_cast<std::uint32_t>(count));
        return true;
    }

    const Value* Find(const Key& key) const {
        if (slots.empty()) return nullptr;
        for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & (slots.size() - 1)) {
            std::uint32_t position = slots[slot];
            if (position == 0) return nullptr;
            const Entry& entry = At(position - 1);
            if (entry.first == key) return &entry.second;
        }
    }
    bool ContainsKey(const Key& key) const { return Find(key) != nullptr; }

    std::size_t Count() const { return count; }
    bool Empty() const { return count == 0; }
    // Sizes the index for that many records.
    void Reserve(std::size_t records) {
        std::size_t size = 16;
        while (size < records * 2) size *= 2;
        if (size > slots.size()) Rehash(size);
    }
    void Clear() { *this = MasterDictionary(); }

    // Where the records' texts are kept when a record holds views rather than strings.
    TextPool& Texts() { return texts; }

    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count); }

private:
    // Chunk k holds firstChunk << k records while that stays below 256 KiB; every later chunk holds
    // bigChunk (about 2 MiB of records, one large page), so a table past a few thousand records
    // fills large pages from then on.
    static constexpr std::size_t firstChunk = 16;
    static constexpr std::size_t bigChunk = std::max<std::size_t>(firstChunk, (std::size_t{2} << 20) / sizeof(Entry));
    static constexpr std::size_t doublings = [] {
        std::size_t k = 0;
        while ((firstChunk << k) < bigChunk && (firstChunk << k) * sizeof(Entry) < (std::size_t{256} << 10)) ++k;
        return k;
    }();
    static constexpr std::size_t doublingEnd = firstChunk * ((std::size_t{1} << doublings) - 1);  // records before them

    static std::size_t ChunkEntries(std::size_t chunk) { return chunk < doublings ? firstChunk << chunk : bigChunk; }
    static std::pair<std::size_t, std::size_t> Locate(std::size_t position) {
        if (position < doublingEnd) {
            std::size_t chunk = std::bit_width(position / firstChunk + 1) - 1;
            return {chunk, position - firstChunk * ((std::size_t{1} << chunk) - 1)};
        }
        return {doublings + (position - doublingEnd) / bigChunk, (position - doublingEnd) % bigChunk};
    }
    Entry* Slot(std::size_t position) const {
        auto [chunk, offset] = Locate(position);
        return std::launder(reinterpret_cast<Entry*>(chunks[chunk].Data()) + offset);
    }
    const Entry& At(std::size_t position) const { return *Slot(position); }

    // Fibonacci hashing: the top bits of the product, so keys that differ only in high bits (or are
    // multiples of a power of two) still spread over the slots.
    std::size_t SlotOf(const Key& key) const {
        std::uint64_t mixed = static_cast<std::uint64_t>(std::hash<Key>{}(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(mixed >> (64 - bits));
    }

    void Place(std::uint32_t position) {
        std::size_t slot = SlotOf(At(position - 1).first);
        while (slots[slot] != 0) slot = (slot + 1) & (slots.size() - 1);
        slots[slot] = position;
    }

    void Rehash(std::size_t size) {
        slots.assign(size, 0);
        bits = std::countr_zero(size);
        for (std::size_t position = 1; position <= count; ++position) Place(static_cast<std::uint32_t>(position));
    }

    std::vector<RecordBlock> chunks;
    std::size_t count = 0;
    std::vector<std::uint32_t> slots;  // a position + 1; 0 is a free slot; at most half full
    int bits = 0;                      // slots.size() == 2^bits
    TextPool texts;
};
