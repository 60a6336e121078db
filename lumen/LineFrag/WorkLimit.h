// The work limit of one line's graph. Work is counted in units per kind of allocation, each
// kind weighing the bytes that its record takes in the compact 32-bit layout the limits were
// set for, so that wider pointers do not make the limit bite earlier.
#pragma once

#include <cstdint>

class CGLD;

namespace LineFrag {

constexpr int64_t WorkLimit = 589824;
constexpr int64_t LargeWorkLimit = 786432;

// What the graph reads and marks of the line fragment that owns it.
class IFragmentWork {
public:
    virtual ~IFragmentWork() = default;
    virtual int64_t WorkCounter() const = 0;
    virtual bool HasLargeWorkLimit() const = 0;
    virtual bool IsCutShort() const = 0;
    // Called once, when growth is first stopped; lastWasOpen: the graph's last vertex was not
    // final yet.
    virtual void MarkCutShort(bool lastWasOpen) = 0;
};

bool IsWorkLimitExceeded(const IFragmentWork& fragment);
// When the limit is exceeded: marks the fragment cut short (once), makes the graph's last
// vertex final so that a path still reaches the end, and answers true.
bool StopOnWorkLimit(CGLD& graph, IFragmentWork& fragment);

}  // namespace LineFrag
