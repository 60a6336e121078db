// The replacing output file and the signal handlers that clean up after it.
#include "host/OutputFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/HostError.h"

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw CHostError(path + ": " + what);
}

std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

COutputFile::COutputFile(std::string path) : m_path(std::move(path)) {
    struct stat st {};
    if (m_path.empty()) throw CHostError("the output file name is empty");
    if (stat(m_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Fail(m_path, "is a folder");
    const std::size_t slash = m_path.rfind('/');
    const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    std::string temp = Folder(m_path) + "/." + name + ".XXXXXX";
    if (temp.size() >= CRemoveOnSignal::MaxPath) Fail(m_path, "the file name is too long");
    m_fd = mkstemp(temp.data());
    if (m_fd < 0) Fail(m_path, std::string("cannot be written: ") + std::strerror(errno));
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

void COutputFile::Commit(std::string_view bytes) {
    if (m_fd < 0) Fail(m_path, "the output was already written");
    auto fail = [&](const char* what) {
        const std::string reason = std::string(what) + ": " + std::strerror(errno);
        Discard();
        Fail(m_path, reason);
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("cannot be written");
        done += std::size_t(n);
    }
    // The permissions of a new file under the user's umask, not mkstemp's 0600.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(m_fd, 0666 & ~mask) != 0) fail("cannot set its permissions");
    if (fsync(m_fd) != 0) fail("cannot be written");
    if (close(m_fd) != 0) {
        m_fd = -1;
        fail("cannot be written");
    }
    m_fd = -1;
    if (rename(m_temp.c_str(), m_path.c_str()) != 0) fail("cannot be renamed into place");
    m_temp.clear();
    Discard();
}
