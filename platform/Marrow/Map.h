// Hash tables with chained buckets: CMap from keys to values and CHashSet of distinct keys.
//
// A table starts without buckets; its first insertion makes UpperPrimeNumber(size hint)
// buckets, and whenever the entries outnumber the buckets it grows to UpperPrimeNumber(twice
// the buckets). A key's bucket is its 32-bit hash modulo the bucket count. Entries are
// separate heap nodes: a pointer to a stored key or value stays valid until that entry is
// removed, whatever else is added. Memory that cannot be had raises CMemoryException. Not
// thread-safe.
#pragma once

#include <climits>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Prime.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {

// The 32-bit hash of a key. Integers and enumerations are their own hash (wider ones folded
// to 32 bits); pointers hash their address; strings use CUnicodeString::Hash. Other key types
// give their own HashKey overload (found by argument-dependent lookup) or their own traits.
template <class K>
    requires std::is_integral_v<K> || std::is_enum_v<K>
constexpr std::uint32_t HashKey(K key) noexcept {
    if constexpr (sizeof(K) <= 4) {
        return static_cast<std::uint32_t>(key);
    } else {
        auto v = static_cast<std::uint64_t>(key);
        return static_cast<std::uint32_t>(v ^ (v >> 32));
    }
}
template <class T>
std::uint32_t HashKey(const T* key) noexcept {
    auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    return static_cast<std::uint32_t>(v ^ (v >> 32));
}
inline std::uint32_t HashKey(const CUnicodeString& key) noexcept {
    auto v = static_cast<std::uint64_t>(key.Hash());
    return static_cast<std::uint32_t>(v ^ (v >> 32));
}

// Hashing and equality of keys for the tables; replace to hash a key type another way.
template <class K>
struct CHashKeyTraits {
    static std::uint32_t Hash(const K& key) noexcept { return HashKey(key); }
    static bool Equal(const K& a, const K& b) { return a == b; }
};

namespace MapDetail {

// The table shared by CMap and CHashSet. Entry has a member Key.
template <class Entry, class K, class Traits>
class CTable {
    struct Node {
        template <class... Args>
        explicit Node(Args&&... args) : entry{std::forward<Args>(args)...} {}
        Entry entry;
        Node* next = nullptr;
    };

public:
    explicit CTable(int sizeHint) : m_initialSize(UpperPrimeNumber(sizeHint)) {}
    CTable(const CTable&) = delete;
    CTable& operator=(const CTable&) = delete;
    CTable(CTable&& other) noexcept
        : m_buckets(std::move(other.m_buckets)), m_count(std::exchange(other.m_count, 0)),
          m_initialSize(other.m_initialSize) {}
    CTable& operator=(CTable&& other) noexcept {
        if (this != &other) {
            RemoveAll();
            m_buckets.MoveTo(other.m_buckets);
            m_count = std::exchange(other.m_count, 0);
            m_initialSize = other.m_initialSize;
        }
        return *this;
    }
    ~CTable() { RemoveAll(); }

    int GetCount() const noexcept { return m_count; }
    int GetTableSize() const noexcept { return m_buckets.GetSize(); }
    int GetInitialTableSize() const noexcept { return m_initialSize; }

    Entry* Find(const K& key) const {
        if (m_count == 0) return nullptr;
        for (Node* n = m_buckets[Bucket(key)]; n != nullptr; n = n->next)
            if (Traits::Equal(n->entry.Key, key)) return &n->entry;
        return nullptr;
    }
    // Adds an entry made from args; the caller has checked that key is absent.
    template <class... Args>
    Entry& Insert(const K& key, Args&&... args) {
        if (m_count == INT_MAX) ThrowMemoryException();
        if (m_buckets.IsEmpty()) Rehash(m_initialSize);
        else if (m_count >= m_buckets.GetSize() && m_buckets.GetSize() < kLargestSize)
            Rehash(UpperPrimeNumber(m_buckets.GetSize() > kLargestSize / 2 ? kLargestSize
                                                                           : m_buckets.GetSize() * 2));
        Node* node = new (std::nothrow) Node(std::forward<Args>(args)...);
        if (node == nullptr) ThrowMemoryException();
        Node*& head = m_buckets[Bucket(key)];
        node->next = head;
        head = node;
        ++m_count;
        return node->entry;
    }
    bool Remove(const K& key) {
        if (m_count == 0) return false;
        for (Node** link = &m_buckets[Bucket(key)]; *link != nullptr; link = &(*link)->next) {
            if (Traits::Equal((*link)->entry.Key, key)) {
                Node* node = *link;
                *link = node->next;
                delete node;
                --m_count;
                return true;
            }
        }
        return false;
    }
    // Deletes every entry; the buckets are released too, so the next insertion starts over
    // at the initial size.
    void RemoveAll() noexcept {
        for (Node*& head : m_buckets) {
            while (head != nullptr) delete std::exchange(head, head->next);
        }
        m_buckets.FreeBuffer();
        m_count = 0;
    }

    // Walks the entries bucket by bucket. Adding or removing entries during the walk is not
    // allowed.
    template <class Value, class Project>
    class CIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::remove_reference_t<Value>;
        using difference_type = std::ptrdiff_t;
        using pointer = value_type*;
        using reference = Value;

        CIterator() noexcept = default;
        CIterator(const CTable* table, int bucket) noexcept : m_table(table), m_bucket(bucket) {
            SkipEmpty();
        }
        Value operator*() const noexcept { return Project{}(m_node->entry); }
        pointer operator->() const noexcept { return &Project{}(m_node->entry); }
        CIterator& operator++() noexcept {
            m_node = m_node->next;
            if (m_node == nullptr) {
                ++m_bucket;
                SkipEmpty();
            }
            return *this;
        }
        CIterator operator++(int) noexcept {
            CIterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const CIterator& a, const CIterator& b) noexcept {
            return a.m_node == b.m_node;
        }

    private:
        void SkipEmpty() noexcept {
            if (m_table == nullptr) return;
            const int size = m_table->m_buckets.GetSize();
            for (; m_bucket < size; ++m_bucket) {
                m_node = m_table->m_buckets.GetBuffer()[m_bucket];
                if (m_node != nullptr) return;
            }
            m_node = nullptr;
        }

        const CTable* m_table = nullptr;
        int m_bucket = 0;
        Node* m_node = nullptr;
    };

private:
    // The largest prime below 2^30: beyond it the table stops adding buckets.
    static constexpr int kLargestSize = 1073741789;

    int Bucket(const K& key) const noexcept {
        return static_cast<int>(Traits::Hash(key) % static_cast<std::uint32_t>(m_buckets.GetSize()));
    }
    void Rehash(int size) {
        CArray<Node*> buckets;
        buckets.SetBufferSize(size);
        buckets.SetSize(size);
        for (Node*& head : m_buckets) {
            while (head != nullptr) {
                Node* node = std::exchange(head, head->next);
                Node*& target = buckets.GetBuffer()[Traits::Hash(node->entry.Key) %
                                                    static_cast<std::uint32_t>(size)];
                node->next = target;
                target = node;
            }
        }
        m_buckets.MoveTo(buckets);
    }

    CArray<Node*> m_buckets;
    int m_count = 0;
    int m_initialSize;
};

template <class K, class V>
struct CMapEntry {
    const K Key;
    V Value;
};

template <class K>
struct CSetEntry {
    const K Key;
};

struct ProjectEntry {
    template <class E>
    E& operator()(E& e) const noexcept {
        return e;
    }
};
struct ProjectKey {
    template <class E>
    const auto& operator()(const E& e) const noexcept {
        return e.Key;
    }
};

}  // namespace MapDetail

// A map from K to V with unique keys. K needs a hash (HashKey or Traits) and ==. Iteration
// gives entries with members Key (const) and Value, in bucket order.
template <class K, class V, class Traits = CHashKeyTraits<K>>
class CMap {
    using Entry = MapDetail::CMapEntry<K, V>;
    using Table = MapDetail::CTable<Entry, K, Traits>;

public:
    using iterator = typename Table::template CIterator<Entry&, MapDetail::ProjectEntry>;
    using const_iterator =
        typename Table::template CIterator<const Entry&, MapDetail::ProjectEntry>;

    // sizeHint: the first insertion makes UpperPrimeNumber(sizeHint) buckets.
    explicit CMap(int sizeHint = 30) : m_table(sizeHint) {}
    CMap(CMap&&) noexcept = default;
    CMap& operator=(CMap&&) noexcept = default;

    int GetCount() const noexcept { return m_table.GetCount(); }
    bool IsEmpty() const noexcept { return m_table.GetCount() == 0; }
    // The current number of buckets; 0 before the first insertion.
    int GetTableSize() const noexcept { return m_table.GetTableSize(); }

    // The value stored for key, or null.
    V* Lookup(const K& key) noexcept(noexcept(Traits::Equal(key, key))) {
        Entry* e = m_table.Find(key);
        return e ? &e->Value : nullptr;
    }
    const V* Lookup(const K& key) const noexcept(noexcept(Traits::Equal(key, key))) {
        const Entry* e = m_table.Find(key);
        return e ? &e->Value : nullptr;
    }
    // Copies the value stored for key into value and answers true, or answers false.
    bool Lookup(const K& key, V& value) const {
        const V* found = Lookup(key);
        if (found == nullptr) return false;
        value = *found;
        return true;
    }
    // Stores value for key, replacing any value stored before; answers the stored value.
    V& SetAt(const K& key, V value) {
        if (Entry* e = m_table.Find(key)) {
            e->Value = std::move(value);
            return e->Value;
        }
        return m_table.Insert(key, key, std::move(value)).Value;
    }
    // Removes key and its value; false when key was absent.
    bool RemoveKey(const K& key) { return m_table.Remove(key); }
    void RemoveAll() noexcept { m_table.RemoveAll(); }

    iterator begin() noexcept { return iterator(&m_table, 0); }
    iterator end() noexcept { return iterator(); }
    const_iterator begin() const noexcept { return const_iterator(&m_table, 0); }
    const_iterator end() const noexcept { return const_iterator(); }

private:
    Table m_table;
};

// A set of distinct keys, each stored once. Iteration gives the keys, in bucket order.
template <class K, class Traits = CHashKeyTraits<K>>
class CHashSet {
    using Entry = MapDetail::CSetEntry<K>;
    using Table = MapDetail::CTable<Entry, K, Traits>;

public:
    using iterator = typename Table::template CIterator<const K&, MapDetail::ProjectKey>;
    using const_iterator = iterator;

    // sizeHint: the first insertion makes UpperPrimeNumber(sizeHint) buckets.
    explicit CHashSet(int sizeHint = 30) : m_table(sizeHint) {}
    CHashSet(CHashSet&&) noexcept = default;
    CHashSet& operator=(CHashSet&&) noexcept = default;

    int GetCount() const noexcept { return m_table.GetCount(); }
    bool IsEmpty() const noexcept { return m_table.GetCount() == 0; }
    int GetTableSize() const noexcept { return m_table.GetTableSize(); }

    // The stored key equal to key, or null.
    const K* Lookup(const K& key) const {
        const Entry* e = m_table.Find(key);
        return e ? &e->Key : nullptr;
    }
    bool Contains(const K& key) const { return m_table.Find(key) != nullptr; }
    // Stores key unless an equal key is stored; answers the stored key either way, so that
    // equal keys share one copy.
    const K& Add(const K& key) {
        if (const Entry* e = m_table.Find(key)) return e->Key;
        return m_table.Insert(key, key).Key;
    }
    // Removes the key equal to key; false when there was none.
    bool Remove(const K& key) { return m_table.Remove(key); }
    void RemoveAll() noexcept { m_table.RemoveAll(); }

    iterator begin() const noexcept { return iterator(&m_table, 0); }
    iterator end() const noexcept { return iterator(); }

private:
    Table m_table;
};

}  // namespace Mrw
