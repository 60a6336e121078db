// An output file that a failed or interrupted run leaves as it was, or absent, never a part.
//
// A regular file (a symbolic link is followed, the link kept) is written to an unnamed
// temporary file in its folder (O_TMPFILE), linked into place at the end, so that even a run
// killed with SIGKILL leaves nothing behind; where the file system has no unnamed files a
// named one beside it is used and removed on SIGINT, SIGTERM and SIGHUP. An existing file
// keeps its permissions, a new one gets the umask's. A name that is not a regular file (a
// device, a FIFO) is written in place and never replaced, and so is an existing writable file
// in a folder where no temporary file can be made; then the size written is checked. Such a
// file is not replaced whole: it is emptied before the new text goes in, so that a run killed
// or failing on the way leaves a beginning of the new text, never new text over an old tail.
//
// The named temporary files are ".lumen-XXXXXX.tmp" (six letters or digits), short enough for
// an output name of any allowed length. A run killed between naming one and renaming it leaves
// it behind; the next output into that folder removes it, and only a file that can be nothing
// but such a leftover: a regular file of exactly that name, owned by the user, with one link,
// at least a minute old and not locked (a run holds a lock on its temporary while it lives).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "host/SignalCleanup.h"

class COutputFile {
public:
    // Checks and opens the output at once, so that one that cannot be written is reported
    // before any work. Raises CHostError when path is empty, a folder, a link to nothing, the
    // same file as input (when input is given: same device and inode), or cannot be written.
    explicit COutputFile(std::string path, const std::string& input = {});
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    // Drops what was not committed.
    ~COutputFile();

    // Writes all of bytes and puts them in place. Raises CHostError when any step fails; a
    // replaced file then stays as it was (a file written in place: as it was, or a beginning
    // of the new text when the failure came after it was emptied).
    void Commit(std::string_view bytes);

    // The steps of writing a regular file in place, in their order.
    enum class EInPlaceStep { roomChecked, emptied, written };
    // For tests: when set, called after each step of an in-place write of a regular file, so
    // that a test can stop the process there as a kill would.
    static inline void (*inPlaceStepHook)(EInPlaceStep) = nullptr;

private:
    enum class EMode { unnamed, named, inPlace };

    void OpenTemporary(const std::string& folder);
    void WriteAll(std::string_view bytes);
    void CommitInPlace(std::string_view bytes);
    void Discard() noexcept;

    std::string m_path;    // as the user gave it, for messages
    std::string m_target;  // the file written: the link's target resolved
    std::string m_temp;    // the named temporary file
    EMode m_mode = EMode::unnamed;
    bool m_regular = true;  // an in-place output that is a regular file
    mode_t m_permissions = 0;
    int m_fd = -1;
    int m_lockFd = -1;  // holds the lock on the temporary file until it is in place
    std::optional<CRemoveOnSignal> m_cleanup;
};
