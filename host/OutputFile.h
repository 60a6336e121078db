// An output file written through a temporary file beside it and renamed into place at the
// end, so that a failed or interrupted run leaves the old file or none, never a part.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/SignalCleanup.h"

class COutputFile {
public:
    // Creates the temporary file in the folder of path at once, so that an output that
    // cannot be written is reported before any work. Raises CHostError when path is a folder
    // or the folder is not writable. While the object lives, SIGINT, SIGTERM and SIGHUP
    // remove the temporary file before the process ends (CRemoveOnSignal).
    explicit COutputFile(std::string path);
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    // Removes the temporary file unless Commit succeeded.
    ~COutputFile();

    // Writes all of bytes, flushes them to the disk and renames the temporary file over
    // path, with the permissions a new file gets. Raises CHostError (and removes the
    // temporary file) when any step fails.
    void Commit(std::string_view bytes);

private:
    void Discard() noexcept;

    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
    std::optional<CRemoveOnSignal> m_cleanup;
};
