// Linking and unlinking of intrusive list nodes.
#include "platform/Marrow/List.h"

#include <climits>

namespace Mrw {

// Insertions check their arguments first and then call Link, while Remove, DeleteAll and this
// destructor take nodes out through Unlink. Those two helpers keep the neighbours' links, the
// list's ends, m_count and the node's m_list in step. They check nothing themselves, so a caller
// must have ruled out bad nodes beforehand. AddTailList instead splices a whole chain by hand.
CListNodeBase::~CListNodeBase() {
    if (m_list != nullptr) m_list->Unlink(this);
}

CListBase::~CListBase() { DeleteAll(); }

void CListBase::CheckNewNode(const CListNodeBase* node) const {
    if (node == nullptr || node->m_list != nullptr) MRW_INTERNAL_ERROR();
    if (m_count == INT_MAX) ThrowMemoryException();
}

void CListBase::CheckMember(const CListNodeBase* node) const {
    if (node == nullptr || node->m_list != this) MRW_INTERNAL_ERROR();
}

void CListBase::Link(CListNodeBase* node, CListNodeBase* prev, CListNodeBase* next) noexcept {
    node->m_prev = prev;
    node->m_next = next;
    node->m_list = this;
    (prev != nullptr ? prev->m_next : m_head) = node;
    (next != nullptr ? next->m_prev : m_tail) = node;
    ++m_count;
}

void CListBase::Unlink(CListNodeBase* node) noexcept {
    (node->m_prev != nullptr ? node->m_prev->m_next : m_head) = node->m_next;
    (node->m_next != nullptr ? node->m_next->m_prev : m_tail) = node->m_prev;
    // Clearing m_list lets CheckNewNode accept the node again, here or in another list.
    node->m_prev = node->m_next = nullptr;
    node->m_list = nullptr;
    --m_count;
}

void CListBase::AddHead(CListNodeBase* node) {
    CheckNewNode(node);
    Link(node, nullptr, m_head);
}

void CListBase::AddTail(CListNodeBase* node) {
    CheckNewNode(node);
    Link(node, m_tail, nullptr);
}

void CListBase::InsertBefore(CListNodeBase* position, CListNodeBase* node) {
    if (position == nullptr) return AddTail(node);
    CheckMember(position);
    CheckNewNode(node);
    Link(node, position->m_prev, position);
}

void CListBase::InsertAfter(CListNodeBase* position, CListNodeBase* node) {
    if (position == nullptr) return AddHead(node);
    CheckMember(position);
    CheckNewNode(node);
    Link(node, position, position->m_next);
}

CListNodeBase* CListBase::Remove(CListNodeBase* node) {
    CheckMember(node);
    Unlink(node);
    return node;
}

void CListBase::DeleteAll() noexcept {
    while (m_head != nullptr) {
        CListNodeBase* node = m_head;
        // Unlinking first leaves m_list null, so the node's destructor does not unlink it a second
        // time.
        Unlink(node);
        delete node;
    }
}

void CListBase::AddTailList(CListBase& source) {
    if (&source == this || source.m_head == nullptr) return;
    // Compared by subtraction because the sum itself could overflow; throwing here leaves both
    // lists unchanged.
    if (source.m_count > INT_MAX - m_count) ThrowMemoryException();
    // Each node names its owner, so the splice takes time proportional to the source's length.
    for (CListNodeBase* n = source.m_head; n != nullptr; n = n->m_next) n->m_list = this;
    source.m_head->m_prev = m_tail;
    (m_tail != nullptr ? m_tail->m_next : m_head) = source.m_head;
    m_tail = source.m_tail;
    m_count += source.m_count;
    source.m_head = source.m_tail = nullptr;
    source.m_count = 0;
}

// Old links need no clearing, since Link overwrites them: for {b, a}, b becomes head and tail,
// then a follows it as the new tail.
void CListBase::Relink(CListNodeBase* const* nodes, int count) noexcept {
    m_head = m_tail = nullptr;
    m_count = 0;
    for (int i = 0; i < count; ++i) Link(nodes[i], m_tail, nullptr);
}

}  // namespace Mrw
