// Linking, removal and depth-first walking of tree nodes.
#include "platform/Marrow/Tree.h"

namespace Mrw {

CTreeBase::~CTreeBase() { DeleteChildren(); }

void CTreeBase::CheckNewChild(const CTreeBase* child) const {
    // Linking happens once per node while trees are built, so only the node itself is
    // checked against becoming its own child; the ancestors are not walked.
    if (child == nullptr || child == this || child->m_parent != nullptr || child->IsInList())
        MRW_INTERNAL_ERROR();
}

void CTreeBase::CheckChild(const CTreeBase* child) const {
    if (child == nullptr || child->m_parent != this) MRW_INTERNAL_ERROR();
}

void CTreeBase::AddChild(CTreeBase* child) {
    CheckNewChild(child);
    m_children.AddTail(child);
    child->m_parent = this;
}

void CTreeBase::AddChildHead(CTreeBase* child) {
    CheckNewChild(child);
    m_children.AddHead(child);
    child->m_parent = this;
}

void CTreeBase::InsertChildBefore(CTreeBase* position, CTreeBase* child) {
    if (position != nullptr) CheckChild(position);
    CheckNewChild(child);
    m_children.InsertBefore(position, child);
    child->m_parent = this;
}

void CTreeBase::InsertChildAfter(CTreeBase* position, CTreeBase* child) {
    if (position != nullptr) CheckChild(position);
    CheckNewChild(child);
    m_children.InsertAfter(position, child);
    child->m_parent = this;
}

CTreeBase* CTreeBase::RemoveChild(CTreeBase* child) {
    CheckChild(child);
    m_children.Remove(child);
    child->m_parent = nullptr;
    return child;
}

void CTreeBase::AddChildrenOf(CTreeBase& source) {
    if (&source == this) return;
    for (const CTreeBase* p = m_parent; p != nullptr; p = p->m_parent)
        if (p == &source) MRW_INTERNAL_ERROR();  // would make a cycle
    for (CTreeBase* c = source.GetFirstChild(); c != nullptr; c = Cast(c->GetNext()))
        c->m_parent = this;
    m_children.AddTailList(source.m_children);
}

void CTreeBase::DeleteChildren() noexcept {
    // Grandchildren are lifted into this list before their parent goes, so every node is
    // deleted childless and no destructor recurses.
    while (CTreeBase* child = GetFirstChild()) {
        if (CTreeBase* grandchild = child->GetFirstChild()) {
            child->m_children.Remove(grandchild);
            m_children.InsertBefore(child, grandchild);
            grandchild->m_parent = this;
        } else {
            m_children.Remove(child);
            child->m_parent = nullptr;
            delete child;
        }
    }
}

CTreeBase* CTreeBase::GetNextInSubtree(const CTreeBase* root) const noexcept {
    if (CTreeBase* child = GetFirstChild()) return child;
    for (const CTreeBase* n = this; n != nullptr && n != root; n = n->m_parent)
        if (n->m_parent != nullptr && n->GetNext() != nullptr) return Cast(n->GetNext());
    return nullptr;
}

}  // namespace Mrw
