// Intrusive trees: a node (CTreeBase) is a list node of its parent's child list and holds a
// list of its own children. CTree<T> is the typed form for trees whose nodes below the root
// are T.
//
// Ownership: a node owns its children; deleting a node deletes its whole subtree (without
// recursion, so deep trees cannot exhaust the stack), and deleting a child unlinks it from
// its parent first. RemoveChild hands a child, with its subtree, back to the caller. Linking
// a node that already has a parent or is in a list, linking a node as its own child, or naming
// a child of another node is an internal error. Linking the root of a tree below one of its own
// nodes would make a cycle: AddChild leaves that to the caller (it does not walk the
// ancestors), AddChildrenOf checks it. Not thread-safe.
#pragma once

#include "platform/Marrow/List.h"

namespace Mrw {

class __attribute__((visibility("default"))) CTreeBase : public CListNodeBase {
public:
    using iterator = ListDetail::CIterator<CTreeBase, CListNodeBase>;

    CTreeBase() noexcept = default;
    CTreeBase(const CTreeBase&) = delete;
    CTreeBase& operator=(const CTreeBase&) = delete;
    ~CTreeBase() override;

    // The node whose child list holds this one, or null.
    CTreeBase* GetParent() const noexcept { return m_parent; }
    CTreeBase* GetFirstChild() const noexcept { return Cast(m_children.GetHead()); }
    CTreeBase* GetLastChild() const noexcept { return Cast(m_children.GetTail()); }
    int GetChildCount() const noexcept { return m_children.GetCount(); }
    bool HasChildren() const noexcept { return !m_children.IsEmpty(); }
    // Neighbours in the parent's child list; null for a node without a parent.
    CTreeBase* GetNextSibling() const noexcept { return m_parent ? Cast(GetNext()) : nullptr; }
    CTreeBase* GetPrevSibling() const noexcept { return m_parent ? Cast(GetPrev()) : nullptr; }

    // Link child, which has no parent and is in no list, as the last, respectively first,
    // child; or before, respectively after, position, a child of this node (a null position
    // means last, respectively first).
    void AddChild(CTreeBase* child);
    void AddChildHead(CTreeBase* child);
    void InsertChildBefore(CTreeBase* position, CTreeBase* child);
    void InsertChildAfter(CTreeBase* position, CTreeBase* child);
    // Unlinks child, which must be a child of this node, and hands it back with its subtree.
    CTreeBase* RemoveChild(CTreeBase* child);
    // Moves every child of source, in order, behind this node's children; source keeps none.
    // source must not be this node's ancestor.
    void AddChildrenOf(CTreeBase& source);
    // Deletes every child with its subtree.
    void DeleteChildren() noexcept;
    // Reorders the children by compare(const CTreeBase&, const CTreeBase&) (below, equal or
    // above zero) with Sort, so that no child compares below one before it; not stable.
    template <class Compare>
    void SortChildren(Compare compare) {
        m_children.SortNodes([&compare](const CListNodeBase& a, const CListNodeBase& b) {
            return compare(static_cast<const CTreeBase&>(a), static_cast<const CTreeBase&>(b));
        });
    }

    // The node after this one in depth-first order (a node, then its children's subtrees in
    // order) within the subtree of root, which must be this node or an ancestor of it; null
    // after the last. Starting from root and following this visits every descendant of root.
    CTreeBase* GetNextInSubtree(const CTreeBase* root) const noexcept;

    // The direct children, first to last; see ListDetail::CIterator for changes during a walk.
    iterator begin() const noexcept { return iterator(m_children.GetHead()); }
    iterator end() const noexcept { return iterator(); }

private:
    static CTreeBase* Cast(CListNodeBase* node) noexcept {
        return node ? static_cast<CTreeBase*>(node) : nullptr;
    }
    // Internal error unless child may become a child of this node.
    void CheckNewChild(const CTreeBase* child) const;
    void CheckChild(const CTreeBase* child) const;

    CListBase m_children;  // holds CTreeBase nodes only
    CTreeBase* m_parent = nullptr;
};

// A tree node whose children are T, where T derives from CTree<T> (or from a class derived
// from it) and the root may be of another type deriving from CTree<T>. The typed accessors
// rely on every node below the root being a T.
template <class T>
class CTree : public CTreeBase {
public:
    using iterator = ListDetail::CIterator<T, CListNodeBase>;

    T* GetFirstChild() const noexcept { return Cast(CTreeBase::GetFirstChild()); }
    T* GetLastChild() const noexcept { return Cast(CTreeBase::GetLastChild()); }
    T* GetNextSibling() const noexcept { return Cast(CTreeBase::GetNextSibling()); }
    T* GetPrevSibling() const noexcept { return Cast(CTreeBase::GetPrevSibling()); }
    void AddChild(T* child) { CTreeBase::AddChild(child); }
    void AddChildHead(T* child) { CTreeBase::AddChildHead(child); }
    void InsertChildBefore(T* position, T* child) { CTreeBase::InsertChildBefore(position, child); }
    void InsertChildAfter(T* position, T* child) { CTreeBase::InsertChildAfter(position, child); }
    T* RemoveChild(T* child) { return Cast(CTreeBase::RemoveChild(child)); }
    // As CTreeBase::GetNextInSubtree; the answer is a descendant of root, hence a T.
    T* GetNextInSubtree(const CTreeBase* root) const noexcept {
        return Cast(CTreeBase::GetNextInSubtree(root));
    }
    // compare(const T&, const T&); see CTreeBase::SortChildren.
    template <class Compare>
    void SortChildren(Compare compare) {
        CTreeBase::SortChildren([&compare](const CTreeBase& a, const CTreeBase& b) {
            return compare(static_cast<const T&>(a), static_cast<const T&>(b));
        });
    }

    iterator begin() const noexcept { return iterator(CTreeBase::GetFirstChild()); }
    iterator end() const noexcept { return iterator(); }

private:
    static T* Cast(CTreeBase* node) noexcept { return node ? static_cast<T*>(node) : nullptr; }
};

}  // namespace Mrw
