#include "lumen/LineFrag/GLD.h"

#include <algorithm>

#include "platform/Marrow/Exception.h"

CGLDVertex::~CGLDVertex()
{
    m_arcs.clear();
    if (m_graph != nullptr) m_graph->Unlink(this);
}

CGLDArc& CGLDVertex::Arc(int index) const
{
    MRW_ASSERT(index >= 0 && index < ArcCount());
    return *m_arcs[static_cast<size_t>(index)];
}

void CGLDVertex::Merge(CGLDVertex& other)
{
    if (other.m_final) {
        m_final = true;
        DeleteAllArcs();
    } else if (!m_final) {
        // Indices, not iterators: cloning may be asked of this very vertex's arcs.
        const int count = other.ArcCount();
        for (int i = 0; i < count; ++i) {
            CGLDArc& arc = other.Arc(i);
            if (FindEquivalentArc(arc, arc.Target) != nullptr) continue;
            CGLDArc* copy = arc.Clone();
            CGLDVertex* target = arc.Target;
            copy->Source = nullptr;
            copy->Target = nullptr;
            AddArc(copy, target);
        }
    } else {
        MRW_ASSERT(m_arcs.empty());
    }
    m_dead = m_dead && other.m_dead;
    const bool user = (m_marks & 0xF0) != 0 || (other.m_marks & 0xF0) != 0;
    m_marks = static_cast<uint8_t>((m_marks & 0x0F) | (user ? 0x10 : 0));
}

CGLDArc* CGLDVertex::FindEquivalentArc(const CGLDArc&, CGLDVertex*) { return nullptr; }

void CGLDVertex::SortArcs()
{
    // The arcs' own order answers only "after" or "not after", never "equal"; a stable sort
    // keeps arcs that neither places after the other in the order they were added.
    std::stable_sort(m_arcs.begin(), m_arcs.end(),
                     [](const std::unique_ptr<CGLDArc>& a, const std::unique_ptr<CGLDArc>& b) {
                         return b->IsAfter(*a);
                     });
}

CGLDArc* CGLDVertex::CreateDefaultArc() { return nullptr; }
void CGLDVertex::OnArcAccepted(CGLDArc&) {}
void CGLDVertex::OnStart() {}

bool CGLDVertex::OnRollback(const CGLDRollbackException&)
{
    m_level = 1;
    return false;
}

int CGLDVertex::ProcessArcs()
{
    int accepted = 0;
    // Checking an arc may add arcs to this vertex: walk by index.
    for (int i = 0; i < ArcCount(); ++i) {
        CGLDArc* arc = m_arcs[static_cast<size_t>(i)].get();
        if (arc->IsDecided()) continue;
        if (!CheckArc(*arc)) {
            arc->Reject();
            continue;
        }
        arc->Target->EnsurePreparationLevel(3);
        OnArcAccepted(*arc);
        ++accepted;
    }
    return accepted;
}

void CGLDVertex::AddArc(CGLDArc* arc, CGLDVertex* target)
{
    MRW_ASSERT(arc != nullptr && target != nullptr);
    MRW_ASSERT(m_graph != nullptr && target->m_graph != nullptr);
    MRW_ASSERT(!m_final);
    if (arc->Source == this) {
        MRW_ASSERT(arc->Target == target);
        return;
    }
    MRW_ASSERT(arc->Source == nullptr);
    arc->Index = ArcCount();
    if (m_arcs.capacity() == 0) m_arcs.reserve(8);
    m_arcs.emplace_back(arc);
    m_peakArcCount = std::max(m_peakArcCount, ArcCount());
    arc->Source = this;
    arc->Target = target;
}

void CGLDVertex::SetFinal()
{
    MRW_ASSERT(m_arcs.empty());
    m_final = true;
}

void CGLDVertex::EnsurePreparationLevel(int level)
{
    if (m_level < 1 && level >= 1) {
        PrepareCandidates();
        m_level = 1;
    }
    if (m_level < 2 && level >= 2) {
        SortArcs();
        m_level = 2;
    }
    if (m_level < 3 && level >= 3) {
        m_level = 3;
        RunStage3();
    }
}

void CGLDVertex::RunStage3()
{
    if (m_final) {
        MRW_ASSERT(m_arcs.empty());
        m_graph->m_endReached = 1;
        return;
    }
    int accepted = 0;
    try {
        accepted = ProcessArcs();
    } catch (const CGLDRollbackException& e) {
        if (OnRollback(e)) {
            EnsurePreparationLevel(3);
            return;
        }
        MRW_ASSERT(m_prev != nullptr);
        throw;
    }
    if (accepted > 0) return;
    if (m_arcs.empty()) {
        CGLDArc* arc = CreateDefaultArc();
        if (arc == nullptr) return;
        MRW_ASSERT(!arc->IsDecided());
        arc->State = (arc->State | CGLDArc::DefaultArc) & ~CGLDArc::DefaultArcClear;
        MRW_ASSERT(arc->Source == this && arc->Target != nullptr);
        arc->Target->EnsurePreparationLevel(3);
        return;
    }
    // Every arc was rejected: the best one still makes a path.
    CGLDArc& best = *m_arcs.front();
    MRW_ASSERT(best.IsDecided());
    best.Undecide();
    best.Target->EnsurePreparationLevel(3);
}

void CGLDVertex::ThrowRollback()
{
    MRW_ASSERT(m_prev != nullptr);
    throw CGLDRollbackException(this);
}

void CGLDVertex::DeleteArc(int index)
{
    MRW_ASSERT(index >= 0 && index < ArcCount());
    m_arcs.erase(m_arcs.begin() + index);
}

void CGLDVertex::DeleteAllArcs() { m_arcs.clear(); }

CGLD::~CGLD()
{
    while (m_last != nullptr) Delete(m_last);
}

void CGLD::Start(CGLDVertex* vertex)
{
    MRW_ASSERT(IsEmpty());
    Append(vertex);
    vertex->OnStart();
    try {
        vertex->EnsurePreparationLevel(3);
    } catch (const CGLDRollbackException&) {
        MRW_INTERNAL_ERROR();
    }
}

void CGLD::StartAfter(CGLDVertex* after, CGLDVertex* vertex)
{
    if (after == nullptr || after->m_graph != this) MRW_INTERNAL_ERROR();
    InsertAfter(after, vertex);
    m_endReached = 0;
    vertex->OnStart();
    try {
        vertex->EnsurePreparationLevel(3);
    } catch (const CGLDRollbackException&) {
        MRW_INTERNAL_ERROR();
    }
}

void CGLD::Prune()
{
    for (CGLDVertex* v = m_last; v != nullptr; v = v->m_prev) {
        for (int i = v->ArcCount() - 1; i >= 0; --i) {
            const CGLDArc& arc = v->Arc(i);
            const CGLDVertex* t = arc.Target;
            if (arc.IsDecided() || (t->m_arcs.empty() && !t->m_final) || t->m_dead) v->DeleteArc(i);
        }
    }
    for (CGLDVertex* v = m_first; v != nullptr;) {
        CGLDVertex* next = v->m_next;
        if (v->m_dead) Delete(v);
        v = next;
    }
    for (CGLDVertex* v = m_first; v != nullptr; v = v->m_next) v->SetReached(false);
    if (m_first != nullptr) m_first->SetReached(true);
    for (CGLDVertex* v = m_first; v != nullptr;) {
        CGLDVertex* next = v->m_next;
        if (!v->Reached() || (v->m_arcs.empty() && !v->m_final)) {
            Delete(v);
        } else {
            for (const auto& arc : v->m_arcs) arc->Target->SetReached(true);
        }
        v = next;
    }
}

void CGLD::InsertAfter(CGLDVertex* after, CGLDVertex* vertex)
{
    MRW_ASSERT(vertex != nullptr && vertex->m_graph == nullptr);
    MRW_ASSERT(after == nullptr || after->m_graph == this);
    vertex->m_graph = this;
    vertex->m_prev = after;
    vertex->m_next = after != nullptr ? after->m_next : m_first;
    if (vertex->m_next != nullptr) vertex->m_next->m_prev = vertex; else m_last = vertex;
    if (after != nullptr) after->m_next = vertex; else m_first = vertex;
}

void CGLD::InsertBefore(CGLDVertex* before, CGLDVertex* vertex)
{
    MRW_ASSERT(before != nullptr && before->m_graph == this);
    InsertAfter(before->m_prev, vertex);
}

void CGLD::Delete(CGLDVertex* vertex)
{
    MRW_ASSERT(vertex != nullptr && vertex->m_graph == this);
    delete vertex;
}

int CGLD::VertexCount() const noexcept
{
    int n = 0;
    for (const CGLDVertex* v = m_first; v != nullptr; v = v->m_next) ++n;
    return n;
}

void CGLD::Unlink(CGLDVertex* vertex) noexcept
{
    if (vertex->m_prev != nullptr) vertex->m_prev->m_next = vertex->m_next; else m_first = vertex->m_next;
    if (vertex->m_next != nullptr) vertex->m_next->m_prev = vertex->m_prev; else m_last = vertex->m_prev;
    vertex->m_graph = nullptr;
    vertex->m_prev = vertex->m_next = nullptr;
}
