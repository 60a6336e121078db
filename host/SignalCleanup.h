// Temporary files that SIGINT, SIGTERM and SIGHUP remove before the process ends.
#pragma once

#include <string>

// Registers path for the life of the object: a signal removes every registered file, then
// ends the process the way the signal would have. The handlers go in with the first object
// and out with the last. At most MaxFiles at a time (more is an internal error); not
// thread-safe (the host registers from its one thread).
class CRemoveOnSignal {
public:
    static constexpr int MaxFiles = 4;
    static constexpr std::size_t MaxPath = 4096;

    // Raises CHostError for a path longer than MaxPath - 1.
    explicit CRemoveOnSignal(const std::string& path);
    ~CRemoveOnSignal();
    CRemoveOnSignal(const CRemoveOnSignal&) = delete;
    CRemoveOnSignal& operator=(const CRemoveOnSignal&) = delete;

private:
    int m_slot = -1;
};
