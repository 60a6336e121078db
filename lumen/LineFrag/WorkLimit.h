// The work limit of one line's graph. Work is counted in units per kind of allocation, each
// kind weighing the bytes that its record takes in the compact 32-bit layout the limits were
// set for (4-byte pointers, 4-byte alignment), so that wider pointers do not make the limit
// bite earlier. Growing arrays count every new block they take, as a stack of scratch memory
// hands each one out anew.
#pragma once

#include <cstdint>

class CGLD;

namespace LineFrag {

constexpr int64_t WorkLimit = 589824;
constexpr int64_t LargeWorkLimit = 786432;

// The kinds of allocation a line's graph makes, and the units each one counts.
enum class EWork {
    Splitter,        // one image splitter: the vertex (68) and the splitter's own fields (180)
    Recognizer,      // one image recognizer: the arc (20) and the recognizer's own fields (552)
    ArcSlot,         // one arc pointer of a vertex's array, once it outgrows its 8 inline
    ConfidentSlot,   // one (arc, variant) pair, once the 8 inline are outgrown
    PathSlot,        // one arc pointer of a fragment's path, once its 64 inline are outgrown
    Bytes,           // data without pointers (pictures, tables): its bytes
};

constexpr int64_t WorkUnits(EWork kind) noexcept
{
    switch (kind) {
    case EWork::Splitter: return 248;
    case EWork::Recognizer: return 572;
    case EWork::ArcSlot: return 4;
    case EWork::ConfidentSlot: return 8;
    case EWork::PathSlot: return 4;
    case EWork::Bytes: return 1;
    }
    return 0;
}

// What the graph reads and marks of the line fragment that owns it.
class IFragmentWork {
public:
    virtual ~IFragmentWork() = default;
    virtual int64_t WorkCounter() const = 0;
    // Adds units to the work counter.
    virtual void AddWork(int64_t units) = 0;
    virtual bool HasLargeWorkLimit() const = 0;
    virtual bool IsCutShort() const = 0;
    // Called once, when growth is first stopped; lastWasOpen: the graph's last vertex was not
    // final yet.
    virtual void MarkCutShort(bool lastWasOpen) = 0;

    void CountWork(EWork kind, int64_t count = 1) { AddWork(WorkUnits(kind) * count); }
};

// The capacity a growing array of 8 inline entries takes next: by the larger of half its
// capacity and 8, and to at least 16 the first time.
constexpr int NextArrayCapacity(int capacity) noexcept
{
    const int grown = capacity + (capacity / 2 > 8 ? capacity / 2 : 8);
    return grown < 16 ? 16 : grown;
}

bool IsWorkLimitExceeded(const IFragmentWork& fragment);
// When the limit is exceeded: marks the fragment cut short (once), makes the graph's last
// vertex final so that a path still reaches the end, and answers true.
bool StopOnWorkLimit(CGLD& graph, IFragmentWork& fragment);

}  // namespace LineFrag
