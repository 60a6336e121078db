// Intrusive doubly linked lists: the links live in the elements (CListNodeBase), and a list
// (CListBase) owns the elements linked into it. CListNode and CList are the typed forms.
//
// Ownership: destroying a list deletes every element still in it (through the virtual
// destructor of the node); deleting an element unlinks it from its list first. Remove hands
// an element back to the caller, who then owns it. An element is in at most one list at a
// time; linking one that is already linked, or naming one that is not in this list, is an
// internal error. Not thread-safe.
#pragma once

#include <cstddef>
#include <iterator>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Sort.h"

namespace Mrw {

class CListBase;

// The links of a list element. A copied node starts unlinked; assignment leaves the links of
// both nodes as they are.
class __attribute__((visibility("default"))) CListNodeBase {
public:
    CListNodeBase() noexcept = default;
    CListNodeBase(const CListNodeBase&) noexcept {}
    CListNodeBase& operator=(const CListNodeBase&) noexcept { return *this; }
    // Unlinks the node from its list, if any.
    virtual ~CListNodeBase();

    CListNodeBase* GetNext() const noexcept { return m_next; }
    CListNodeBase* GetPrev() const noexcept { return m_prev; }
    // The list holding the node, or null.
    CListBase* GetList() const noexcept { return m_list; }
    bool IsInList() const noexcept { return m_list != nullptr; }

private:
    friend class CListBase;

    CListNodeBase* m_prev = nullptr;
    CListNodeBase* m_next = nullptr;
    CListBase* m_list = nullptr;
};

namespace ListDetail {

// Walks nodes as T*. The next node is read before the current one is handed out, so the
// current element may be removed or deleted inside a range-for; changing any other element
// of the list during the walk is not allowed.
template <class T, class Node>
class CIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T**;
    using reference = T*;

    CIterator() noexcept = default;
    explicit CIterator(Node* node) noexcept : m_node(node), m_next(node ? node->GetNext() : nullptr) {}
    T* operator*() const noexcept { return static_cast<T*>(m_node); }
    CIterator& operator++() noexcept {
        m_node = m_next;
        m_next = m_node ? m_node->GetNext() : nullptr;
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
    Node* m_node = nullptr;
    Node* m_next = nullptr;
};

}  // namespace ListDetail

// A list of nodes from head to tail, owning its nodes (see the file comment).
class __attribute__((visibility("default"))) CListBase {
public:
    using iterator = ListDetail::CIterator<CListNodeBase, CListNodeBase>;

    CListBase() noexcept = default;
    CListBase(const CListBase&) = delete;
    CListBase& operator=(const CListBase&) = delete;
    // Deletes every node still in the list.
    ~CListBase();

    CListNodeBase* GetHead() const noexcept { return m_head; }
    CListNodeBase* GetTail() const noexcept { return m_tail; }
    int GetCount() const noexcept { return m_count; }
    bool IsEmpty() const noexcept { return m_count == 0; }

    // Link an unlinked, non-null node; the list takes ownership of it.
    void AddHead(CListNodeBase* node);
    void AddTail(CListNodeBase* node);
    // Before, respectively after, position, a node of this list; a null position adds at the
    // tail, respectively the head.
    void InsertBefore(CListNodeBase* position, CListNodeBase* node);
    void InsertAfter(CListNodeBase* position, CListNodeBase* node);
    // Unlinks node, which must be in this list, and hands it back to the caller.
    CListNodeBase* Remove(CListNodeBase* node);
    // Deletes every node.
    void DeleteAll() noexcept;
    // Moves every node of source, in order, to the tail of this list; source ends empty.
    void AddTailList(CListBase& source);

    iterator begin() const noexcept { return iterator(m_head); }
    iterator end() const noexcept { return iterator(); }

    // Reorders the nodes by compare(const CListNodeBase&, const CListNodeBase&) (below, equal
    // or above zero) with Sort, so that no node compares below one before it; not stable.
    template <class Compare>
    void SortNodes(Compare compare) {
        if (m_count < 2) return;
        CFastArray<CListNodeBase*, 256> nodes;
        nodes.SetBufferSize(m_count);
        for (CListNodeBase* n = m_head; n != nullptr; n = n->m_next) nodes.Add(n);
        Mrw::Sort(nodes.GetBuffer(), nodes.GetSize(),
                  [&compare](CListNodeBase* a, CListNodeBase* b) { return compare(*a, *b); });
        Relink(nodes.GetBuffer(), nodes.GetSize());
    }

private:
    void CheckNewNode(const CListNodeBase* node) const;
    void CheckMember(const CListNodeBase* node) const;
    void Link(CListNodeBase* node, CListNodeBase* prev, CListNodeBase* next) noexcept;
    void Unlink(CListNodeBase* node) noexcept;
    // Links exactly these nodes, which are this list's, in this order.
    void Relink(CListNodeBase* const* nodes, int count) noexcept;

    friend class CListNodeBase;

    CListNodeBase* m_head = nullptr;
    CListNodeBase* m_tail = nullptr;
    int m_count = 0;
};

template <class T>
class CList;

// The base of an element T of a TList (by default CList<T>); T derives from
// CListNode<T, TList>. The typed accessors assume the node is in a TList when it is in a list.
template <class T, class TList = CList<T>>
class CListNode : public CListNodeBase {
public:
    T* GetNext() const noexcept { return Cast(CListNodeBase::GetNext()); }
    T* GetPrev() const noexcept { return Cast(CListNodeBase::GetPrev()); }
    TList* GetList() const noexcept { return static_cast<TList*>(CListNodeBase::GetList()); }

private:
    static T* Cast(CListNodeBase* node) noexcept { return node ? static_cast<T*>(node) : nullptr; }
};

// A list of T, each of which derives from CListNodeBase (usually through CListNode<T>). Owns
// its elements, as CListBase does.
template <class T>
class CList : public CListBase {
public:
    using iterator = ListDetail::CIterator<T, CListNodeBase>;

    T* GetHead() const noexcept { return Cast(CListBase::GetHead()); }
    T* GetTail() const noexcept { return Cast(CListBase::GetTail()); }
    void AddHead(T* node) { CListBase::AddHead(node); }
    void AddTail(T* node) { CListBase::AddTail(node); }
    void InsertBefore(T* position, T* node) { CListBase::InsertBefore(position, node); }
    void InsertAfter(T* position, T* node) { CListBase::InsertAfter(position, node); }
    T* Remove(T* node) { return Cast(CListBase::Remove(node)); }
    void AddTailList(CList& source) { CListBase::AddTailList(source); }
    // Reorders the elements so that compare(const T&, const T&) (below, equal or above zero)
    // never answers below zero for an element against one before it; not stable (Sort.h).
    template <class Compare>
    void Sort(Compare compare) {
        SortNodes([&compare](const CListNodeBase& a, const CListNodeBase& b) {
            return compare(static_cast<const T&>(a), static_cast<const T&>(b));
        });
    }

    iterator begin() const noexcept { return iterator(CListBase::GetHead()); }
    iterator end() const noexcept { return iterator(); }

private:
    static T* Cast(CListNodeBase* node) noexcept { return node ? static_cast<T*>(node) : nullptr; }
};

}  // namespace Mrw
