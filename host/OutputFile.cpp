// The output file: unnamed temporary files linked into place, or the file written in place.
#include "host/OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include <fcntl.h>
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

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    OpenTemporary(Folder(m_target), BaseName(m_target));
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

// Sets m_fd and m_mode, or leaves m_fd -1 with errno set.
void COutputFile::OpenTemporary(const std::string& folder, const std::string& name) {
    m_fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd >= 0) {
        m_mode = EMode::unnamed;
        return;
    }
    if (IsPermissionError(errno) || errno == ENOENT || errno == ENOTDIR) return;
    std::string temp = folder + "/." + name + ".XXXXXX";
    if (temp.size() >= CRemoveOnSignal::MaxPath) Fail(m_path, "the file name is too long");
    m_fd = mkostemp(temp.data(), O_CLOEXEC);
    if (m_fd < 0) return;
    m_mode = EMode::named;
    m_temp = temp;
    m_cleanup.emplace(m_temp);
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
    // The space is taken before the old text is touched, so that a full disk leaves the file
    // as it was; a file system that cannot reserve space is written all the same.
    const off_t size = off_t(bytes.size());
    if (size > 0) {
        const int reserved = posix_fallocate(m_fd, 0, size);
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) fail("cannot be written", reserved);
    }
    WriteAll(bytes);
    if (ftruncate(m_fd, size) != 0) fail("cannot be written", errno);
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
        const std::string folder = Folder(m_target), name = BaseName(m_target);
        for (int attempt = 0; attempt < 100 && m_temp.empty(); ++attempt) {
            const std::string temp = folder + "/." + name + "." + std::to_string(random());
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
