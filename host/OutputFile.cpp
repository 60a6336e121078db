// The output file: unnamed temporary files linked into place, or the file written in place.
#include "host/OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/HostError.h"

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw CHostError(path + ": " + what);
}

std::string Reason(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The process's umask, read without changing it where the kernel shows it (changing it for a
// moment would race with other threads creating files).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Errors that say a file cannot be created in the folder at all, as opposed to a file system
// without unnamed files.
bool IsPermissionError(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Errors of a file system that cannot reserve space; the text is written all the same.
bool CannotReserve(int error) { return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL; }

// The named temporary files: kTempPrefix, kTempLetters letters or digits, kTempSuffix.
constexpr char kTempPrefix[] = ".lumen-";
constexpr char kTempSuffix[] = ".tmp";
constexpr std::size_t kTempLetters = 6;
constexpr char kTempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A leftover younger than this may be a live run's, caught between creating it and locking it.
constexpr time_t kStaleSeconds = 60;

bool IsTemporaryName(std::string_view name) {
    const std::string_view prefix = kTempPrefix, suffix = kTempSuffix;
    if (name.size() != prefix.size() + kTempLetters + suffix.size()) return false;
    if (name.substr(0, prefix.size()) != prefix || name.substr(prefix.size() + kTempLetters) != suffix) return false;
    const std::string_view alphabet(kTempAlphabet, sizeof kTempAlphabet - 1);
    for (const char c : name.substr(prefix.size(), kTempLetters))
        if (alphabet.find(c) == std::string_view::npos) return false;
    return true;
}

std::string RandomTemporaryName(std::random_device& random) {
    std::string name = kTempPrefix;
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kTempAlphabet - 2);
    for (std::size_t i = 0; i < kTempLetters; ++i) name += kTempAlphabet[letter(random)];
    return name + kTempSuffix;
}

// Removes the temporary files that killed runs left in folder; see the header for what may be
// removed. Errors leave a file where it is.
void RemoveStaleTemporaries(const std::string& folder) {
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        if (IsTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
    const time_t now = time(nullptr);
    for (const std::string& name : names) {
        // Never opened unless it is a regular file: opening a device may act on it.
        struct stat named {};
        if (fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) continue;
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = openat(dirFd, name.c_str(), O_RDONLY | flags);
        if (fd < 0) fd = openat(dirFd, name.c_str(), O_WRONLY | flags);
        if (fd < 0) continue;
        struct stat st {}, again {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
            now - st.st_mtime >= kStaleSeconds && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirFd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == st.st_dev &&
            again.st_ino == st.st_ino)
            unlinkat(dirFd, name.c_str(), 0);
        close(fd);
    }
    closedir(dir);
}

}  // namespace

COutputFile::COutputFile(std::string path, const std::string& input) : m_path(std::move(path)) {
    if (m_path.empty()) throw CHostError("the output file name is empty");
    struct stat st {};
    const bool exists = stat(m_path.c_str(), &st) == 0;
    if (!exists) {
        const int error = errno;
        struct stat link {};
        if (error == ENOENT && lstat(m_path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            Fail(m_path, "is a symbolic link to a file that does not exist");
        if (error != ENOENT) Fail(m_path, Reason("cannot be written", error));
    }
    if (exists && S_ISDIR(st.st_mode)) Fail(m_path, "is a folder");
    struct stat in {};
    if (exists && !input.empty() && stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev &&
        in.st_ino == st.st_ino)
        Fail(m_path, "is the image file itself; give the output another name");
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a FIFO is written as it stands: replacing it would destroy it.
        m_mode = EMode::inPlace;
        m_regular = false;
        m_target = m_path;
        m_fd = open(m_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) Fail(m_path, Reason("cannot be written", errno));
        return;
    }
    if (exists) {
        char resolved[PATH_MAX];
        if (!realpath(m_path.c_str(), resolved)) Fail(m_path, Reason("cannot be written", errno));
        m_target = resolved;
        m_permissions = st.st_mode & 07777;
    } else {
        m_target = m_path;
        m_permissions = 0666 & ~CurrentUmask();
    }
    RemoveStaleTemporaries(Folder(m_target));
    OpenTemporary(Folder(m_target));
    if (m_fd >= 0) return;
    const int error = errno;
    if (exists && IsPermissionError(error)) {
        // No file can be made in the folder, but the file itself may be writable.
        m_fd = open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd >= 0) {
            m_mode = EMode::inPlace;
            return;
        }
        Fail(m_path, Reason("cannot be written", errno));
    }
    Fail(m_path, Reason("cannot be written", error));
}

// Sets m_fd and m_mode, or leaves m_fd -1 with errno set. The file is locked for as long as
// the object holds it, so that no other run takes it for a leftover.
void COutputFile::OpenTemporary(const std::string& folder) {
    m_fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
        m_mode = EMode::unnamed;
    } else {
        if (IsPermissionError(errno) || errno == ENOENT || errno == ENOTDIR) return;
        std::string temp = folder + "/" + kTempPrefix + std::string(kTempLetters, 'X') + kTempSuffix;
        if (temp.size() >= CRemoveOnSignal::MaxPath) Fail(m_path, "the file name is too long");
        m_fd = mkostemps(temp.data(), int(sizeof kTempSuffix - 1), O_CLOEXEC);
        if (m_fd < 0) return;
        m_mode = EMode::named;
        m_temp = temp;
        m_cleanup.emplace(m_temp);
    }
    // A second descriptor of the same open file keeps the lock when m_fd is closed before
    // the rename. A file system without locks leaves the file unlocked, and its leftovers too.
    m_lockFd = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (m_lockFd >= 0) (void)flock(m_lockFd, LOCK_EX | LOCK_NB);
}

COutputFile::~COutputFile() { Discard(); }

void COutputFile::Discard() noexcept {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
    if (m_lockFd >= 0) {
        close(m_lockFd);
        m_lockFd = -1;
    }
    m_cleanup.reset();
}

void COutputFile::WriteAll(std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            Discard();
            Fail(m_path, Reason("cannot be written", error));
        }
        done += std::size_t(n);
    }
}

void COutputFile::CommitInPlace(std::string_view bytes) {
    auto fail = [&](const char* what, int error) {
        Discard();
        Fail(m_path, Reason(what, error));
    };
    if (!m_regular) {
        WriteAll(bytes);
        if (close(m_fd) != 0) fail("cannot be written", errno);
        m_fd = -1;
        return;
    }
    // Room for the new text is checked before the old text is touched (the reservation keeps
    // the file's size), so that a full disk leaves the file as it was. Then the file is emptied
    // before the new text goes in from its start: a run killed or failing after that leaves a
    // beginning of the new text, never the new text followed by the old tail.
    const off_t size = off_t(bytes.size());
    auto reserve = [&] {
        if (size > 0 && fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && !CannotReserve(errno))
            fail("cannot be written", errno);
    };
    auto step = [](EInPlaceStep s) {
        if (inPlaceStepHook) inPlaceStepHook(s);
    };
    reserve();
    step(EInPlaceStep::roomChecked);
    if (ftruncate(m_fd, 0) != 0) fail("cannot be written", errno);
    step(EInPlaceStep::emptied);
    reserve();  // emptying gave the room back
    WriteAll(bytes);
    step(EInPlaceStep::written);
    if (fsync(m_fd) != 0) fail("cannot be written", errno);
    struct stat st {};
    if (fstat(m_fd, &st) != 0) fail("cannot be written", errno);
    if (st.st_size != size) fail("was not written whole", EIO);
    if (close(m_fd) != 0) fail("cannot be written", errno);
    m_fd = -1;
}

void COutputFile::Commit(std::string_view bytes) {
    if (m_fd < 0) Fail(m_path, "the output was already written");
    if (m_mode == EMode::inPlace) {
        CommitInPlace(bytes);
        return;
    }
    auto fail = [&](const char* what, int error) {
        Discard();
        Fail(m_path, Reason(what, error));
    };
    WriteAll(bytes);
    if (fchmod(m_fd, m_permissions) != 0) fail("cannot set its permissions", errno);
    if (fsync(m_fd) != 0) fail("cannot be written", errno);
    if (m_mode == EMode::unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        // A new name is linked at once; an existing file is replaced through a name of
        // our own beside it and a rename, which is atomic.
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            Discard();
            return;
        }
        if (errno != EEXIST) fail("cannot be put into place", errno);
        std::random_device random;
        const std::string folder = Folder(m_target);
        for (int attempt = 0; attempt < 100 && m_temp.empty(); ++attempt) {
            const std::string temp = folder + "/" + RandomTemporaryName(random);
            if (temp.size() >= CRemoveOnSignal::MaxPath) fail("cannot be put into place", ENAMETOOLONG);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_temp = temp;
                m_cleanup.emplace(m_temp);
            } else if (errno != EEXIST) {
                fail("cannot be put into place", errno);
            }
        }
        if (m_temp.empty()) fail("cannot be put into place", EEXIST);
    }
    if (close(m_fd) != 0) {
        m_fd = -1;
        fail("cannot be written", errno);
    }
    m_fd = -1;
    if (rename(m_temp.c_str(), m_target.c_str()) != 0) fail("cannot be renamed into place", errno);
    m_temp.clear();
    Discard();
}
