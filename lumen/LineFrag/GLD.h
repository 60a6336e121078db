// The fragmentation graph: cuts of a line as vertices, candidate images between two cuts as
// arcs. A graph is grown lazily and depth first from its first vertex; a branch may be rolled
// back, and pruning leaves only what lies on a complete path to a final vertex. The graph knows
// nothing of images: the vertex and arc classes that derive from these do the image work.
// One graph is built and read on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CGLD;
class CGLDVertex;

// Base of every arc. An arc belongs to its source vertex, which deletes it.
class CGLDArc {
public:
    static constexpr uint32_t Rejected = 1u << 0;
    static constexpr uint32_t DecidedOther = 1u << 1;
    static constexpr uint32_t DefaultArc = 1u << 2;
    static constexpr uint32_t DefaultArcClear = 1u << 3;

    CGLDArc() = default;
    // A copy is not attached: index kept, links null, state bits copied.
    CGLDArc(const CGLDArc& other) : Index(other.Index), State(other.State) {}
    CGLDArc& operator=(const CGLDArc&) = delete;
    virtual ~CGLDArc() = default;

    // True when this arc sorts after other.
    virtual bool IsAfter(const CGLDArc& other) const = 0;
    // An unattached copy; the caller owns it.
    virtual CGLDArc* Clone() const = 0;

    bool IsDecided() const noexcept { return (State & (Rejected | DecidedOther)) != 0; }
    bool IsRejected() const noexcept { return (State & Rejected) != 0; }
    void Reject() noexcept { State = (State | Rejected) & ~DecidedOther; }
    void Undecide() noexcept { State &= ~(Rejected | DecidedOther); }

    int Index = 0;
    CGLDVertex* Source = nullptr;
    CGLDVertex* Target = nullptr;
    uint32_t State = 0;
};

// Raised by a vertex that abandons the branch leading to it; caught by reference.
class CGLDRollbackException {
public:
    explicit CGLDRollbackException(CGLDVertex* vertex) noexcept : Vertex(vertex) {}
    CGLDVertex* Vertex;
};

// A cut of the line. Owns its arcs; unlinks itself from its graph when destroyed.
class CGLDVertex {
public:
    CGLDVertex() = default;
    CGLDVertex(const CGLDVertex&) = delete;
    CGLDVertex& operator=(const CGLDVertex&) = delete;
    virtual ~CGLDVertex();

    // Folds another vertex standing for the same cut into this one; other is left unchanged.
    virtual void Merge(CGLDVertex& other);
    // An arc of this vertex equivalent to arc towards target, or null.
    virtual CGLDArc* FindEquivalentArc(const CGLDArc& arc, CGLDVertex* target);
    // Stage 1: creates the candidate arcs and their target vertices.
    virtual void PrepareCandidates() = 0;
    // Stage 2: orders the arcs, best first. Stable, so equally placed arcs keep their order.
    virtual void SortArcs();
    // Supplies an arc when stage 1 produced none; null leaves a dead end.
    virtual CGLDArc* CreateDefaultArc();
    // Whether an undecided arc is accepted.
    virtual bool CheckArc(CGLDArc& arc) = 0;
    // Called after an accepted arc's target has been fully prepared.
    virtual void OnArcAccepted(CGLDArc& arc);
    // Called by CGLD::Start before preparation.
    virtual void OnStart();
    // Whether this vertex takes a rollback passing through it (and prepares itself again).
    // The default goes back to level 1 and passes it on.
    virtual bool OnRollback(const CGLDRollbackException& exception);
    // Stage 3 work: checks the undecided arcs in order; answers the number accepted.
    virtual int ProcessArcs();

    // Attaches arc (taking ownership) from this vertex to target. Adding an arc that is
    // already attached here with the same target changes nothing. When the call fails with an
    // internal error the arc stays the caller's.
    void AddArc(CGLDArc* arc, CGLDVertex* target);
    void SetFinal();
    void EnsurePreparationLevel(int level);
    [[noreturn]] void ThrowRollback();

    // Deletes the arc at index and closes the gap.
    void DeleteArc(int index);
    void DeleteAllArcs();

    int ArcCount() const noexcept { return static_cast<int>(m_arcs.size()); }
    CGLDArc& Arc(int index) const;
    int PeakArcCount() const noexcept { return m_peakArcCount; }
    bool IsFinal() const noexcept { return m_final; }
    bool IsDead() const noexcept { return m_dead; }
    void SetDead(bool dead) noexcept { m_dead = dead; }
    int PreparationLevel() const noexcept { return m_level; }
    // The users' flag: the high four mark bits.
    int UserMark() const noexcept { return m_marks >> 4; }
    void SetUserMark(int mark) noexcept { m_marks = static_cast<uint8_t>((m_marks & 0x0F) | (mark << 4)); }

    CGLD* Graph() const noexcept { return m_graph; }
    CGLDVertex* Prev() const noexcept { return m_prev; }
    CGLDVertex* Next() const noexcept { return m_next; }

protected:
    void SetPreparationLevel(int level) noexcept { m_level = static_cast<int8_t>(level); }

private:
    friend class CGLD;
    void RunStage3();
    bool Reached() const noexcept { return (m_marks & 1) != 0; }
    void SetReached(bool on) noexcept { m_marks = static_cast<uint8_t>(on ? (m_marks | 1) : (m_marks & 0xF0)); }

    CGLD* m_graph = nullptr;
    CGLDVertex* m_prev = nullptr;
    CGLDVertex* m_next = nullptr;
    int m_peakArcCount = 0;
    std::vector<std::unique_ptr<CGLDArc>> m_arcs;
    bool m_final = false;
    bool m_dead = false;
    int8_t m_level = 0;
    uint8_t m_marks = 0;
};

// The graph: a list of vertices in the left-to-right order of their cuts. Owns its vertices.
class CGLD {
public:
    CGLD() = default;
    CGLD(const CGLD&) = delete;
    CGLD& operator=(const CGLD&) = delete;
    virtual ~CGLD();

    // The graph must be empty. Links vertex (taking ownership) as the first and builds every
    // vertex reachable from it. A rollback that reaches here is an internal error.
    void Start(CGLDVertex* vertex);
    // Grows a further stretch of a graph that already holds one: links vertex (taking
    // ownership) after the vertex after, forgets that an end was reached, and builds every vertex
    // reachable from it as Start does. after must belong to this graph (internal error
    // otherwise).
    void StartAfter(CGLDVertex* after, CGLDVertex* vertex);
    // Removes everything that lies on no complete path from the first vertex to a final one.
    void Prune();

    // List operations; the graph takes ownership of the inserted vertex.
    void InsertAfter(CGLDVertex* after, CGLDVertex* vertex);
    void InsertBefore(CGLDVertex* before, CGLDVertex* vertex);
    void Append(CGLDVertex* vertex) { InsertAfter(m_last, vertex); }
    // Unlinks and deletes.
    void Delete(CGLDVertex* vertex);

    CGLDVertex* First() const noexcept { return m_first; }
    CGLDVertex* Last() const noexcept { return m_last; }
    bool IsEmpty() const noexcept { return m_first == nullptr; }
    int VertexCount() const noexcept;
    bool EndReached() const noexcept { return m_endReached != 0; }

private:
    friend class CGLDVertex;
    void Unlink(CGLDVertex* vertex) noexcept;

    CGLDVertex* m_first = nullptr;
    CGLDVertex* m_last = nullptr;
    int32_t m_endReached = 0;
};
