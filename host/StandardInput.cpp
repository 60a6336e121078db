// The image of standard input in a temporary file.
#include "host/StandardInput.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/HostError.h"
#include "host/SignalCleanup.h"

namespace {

// Writes all of data; false on an error.
bool WriteAllBytes(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= std::size_t(w);
    }
    return true;
}

}  // namespace

CStandardInputFile::CStandardInputFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/lumen-stdin-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) throw CHostError("cannot make a temporary file for standard input: " + std::string(std::strerror(errno)));
    m_path = path;
    try {
        m_guard = std::make_unique<CRemoveOnSignal>(m_path);
        std::uint64_t total = 0;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw CHostError("-: cannot read standard input: " + std::string(std::strerror(errno)));
            if (n == 0) break;
            total += std::uint64_t(n);
            if (total > MaxBytes)
                throw CHostError("-: standard input holds more than " + std::to_string(MaxBytes) + " bytes");
            if (!WriteAllBytes(fd, buffer, std::size_t(n)))
                throw CHostError("cannot write the temporary file of standard input " + m_path + ": " +
                                 std::strerror(errno));
        }
        const int closed = close(fd);
        fd = -1;
        if (closed != 0)
            throw CHostError("cannot write the temporary file of standard input " + m_path + ": " + std::strerror(errno));
        if (total == 0) throw CHostError("-: standard input is empty");
    } catch (...) {
        if (fd >= 0) close(fd);
        unlink(m_path.c_str());
        throw;
    }
}

CStandardInputFile::~CStandardInputFile() { unlink(m_path.c_str()); }
