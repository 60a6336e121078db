// Disk files over POSIX descriptors.
#include "platform/Marrow/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "platform/Marrow/Exception.h"

namespace Mrw {

CUnicodeString GetSystemErrorText(int error) {
    char buf[256];
    // The GNU strerror_r answers a pointer that may or may not be buf.
    const char* text = strerror_r(error, buf, sizeof buf);
    // A null answer from strerror_r falls back to fixed words, so the message still has a reason
    // to show.
    return CUnicodeString::FromUtf8(text ? text : "Unknown system error");
}

// This is the first virtual function of the class that is neither pure nor inline, so defining it
// here places the vtable and type information in this object file.
CFileBase::~CFileBase() = default;

namespace {

constexpr unsigned kAccessMask = 0x0003;
// Three bits hold the sharing mode, so 0x50, 0x60 and 0x70 fit the mask without naming a mode;
// Open refuses them by comparing with shareDenyNone.
constexpr unsigned kShareMask = 0x0070;
constexpr unsigned kKnownFlags = kAccessMask | kShareMask | CFile::openNoInherit |
                                 CFile::openCreate | CFile::openNoTruncate;

// The flock operation for the sharing mode, or 0 for none.
int LockFor(unsigned flags) {
    const unsigned access = flags & kAccessMask;
    switch (flags & kShareMask) {
        case CFile::shareExclusive:
        case CFile::shareDenyRead:
            return LOCK_EX;
        case CFile::shareDenyWrite:
            // Openers that only read can share the lock with each other, while one that may write
            // needs it alone: 0x20 gives LOCK_SH, 0x22 gives LOCK_EX.
            return access == CFile::openRead ? LOCK_SH : LOCK_EX;
        default:
            return 0;
    }
}

}  // namespace

CFile::CFile(const CUnicodeString& name, unsigned flags) { Open(name, flags); }

CFile::~CFile() {
    if (m_fd != -1) ::close(m_fd);
}

void CFile::Open(const CUnicodeString& name, unsigned flags) {
    if (m_fd != -1) MRW_INTERNAL_ERROR();
    // Caller mistakes stop here, before the disk is touched: 0x0003 names no access, 0x0050 no
    // sharing mode, and 0x0100 is no flag at all.
    if ((flags & ~kKnownFlags) != 0 || (flags & kAccessMask) == kAccessMask ||
        (flags & kShareMask) > shareDenyNone)
        MRW_INTERNAL_ERROR();

    // O_NOCTTY keeps a terminal opened by name from becoming the controlling terminal of the
    // process.
    int oflags = O_NOCTTY;
    switch (flags & kAccessMask) {
        case openRead: oflags |= O_RDONLY; break;
        case openWrite: oflags |= O_WRONLY; break;
        default: oflags |= O_RDWR; break;
    }
    if (flags & openNoInherit) oflags |= O_CLOEXEC;
    if (flags & openCreate) {
        oflags |= O_CREAT;
        if (!(flags & openNoTruncate)) oflags |= O_TRUNC;
    }

    const std::string path = name.ToUtf8();
    int fd;
    do {
        // A sharing lock is taken before truncating, so that a conflicting opener does not
        // empty a file that someone else holds: O_TRUNC is applied by hand below.
        fd = ::open(path.c_str(), oflags & ~O_TRUNC, 0666);
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) GenerateCheck(ERR_CANT_OPEN_FILE, name, GetSystemErrorText(errno));

    // Callers build the reason from errno before this body runs, so the close cannot overwrite the
    // error being reported. GenerateCheck raises, so no step after a fail call is reached.
    auto fail = [&](const CUnicodeString& reason) {
        ::close(fd);
        GenerateCheck(ERR_CANT_OPEN_FILE, name, reason);
    };
    struct stat st;
    if (::fstat(fd, &st) != 0) fail(GetSystemErrorText(errno));
    if (S_ISDIR(st.st_mode)) fail(GetSystemErrorText(EISDIR));

    // LOCK_NB makes a conflict come back at once as EWOULDBLOCK instead of waiting for the holder.
    if (const int lock = LockFor(flags)) {
        int rc;
        do {
            rc = ::flock(fd, lock | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            if (errno == EWOULDBLOCK) fail(u"The file is in use by another opener.");
            // File systems without locks: the file opens without the sharing rule.
            if (errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS)
                fail(GetSystemErrorText(errno));
        }
    }
    // The delayed truncation comes after the lock step, so an opener refused by a conflict has
    // already left. Pipes and devices are skipped because ftruncate works on regular files.
    if ((oflags & O_TRUNC) && S_ISREG(st.st_mode) && st.st_size != 0 && ::ftruncate(fd, 0) != 0)
        fail(GetSystemErrorText(errno));

    // The members are set only after the checks have passed, so a refused Open leaves the object
    // closed and usable for another try.
    m_fd = fd;
    m_flags = flags;
    m_regular = S_ISREG(st.st_mode);
    m_name = name;
}

void CFile::CheckOpen() const {
    if (m_fd == -1) MRW_INTERNAL_ERROR();
}

void CFile::RaiseIo(int error) const { GenerateCheck(ERR_FILE_IO, m_name, GetSystemErrorText(error)); }

std::size_t CFile::Read(void* buffer, std::size_t count) {
    CheckOpen();
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    // One read may answer less than asked, on a pipe for example, so the loop goes on until count
    // bytes are in or the file ends.
    while (done < count) {
        const std::size_t chunk = std::min<std::size_t>(count - done, 1u << 30);
        const ssize_t n = ::read(m_fd, out + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseIo(errno);
        }
        if (n == 0) break;  // end of file
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, std::size_t count) {
    CheckOpen();
    // Refusing here gives a plain reason instead of the system's text for a bad descriptor.
    if ((m_flags & kAccessMask) == openRead)
        GenerateCheck(ERR_FILE_IO, m_name, u"The file is open for reading only.");
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t chunk = std::min<std::size_t>(count - done, 1u << 30);
        const ssize_t n = ::write(m_fd, in + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseIo(errno);
        }
        // A write that takes nothing without an error would loop forever, so it is reported as a
        // full disk.
        if (n == 0) RaiseIo(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekFrom from) {
    CheckOpen();
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (pos < 0) RaiseIo(errno);
    return static_cast<std::uint64_t>(pos);
}

std::uint64_t CFile::GetPosition() const {
    CheckOpen();
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0) RaiseIo(errno);
    return static_cast<std::uint64_t>(pos);
}

std::uint64_t CFile::GetLength() const {
    CheckOpen();
    struct stat st;
    if (::fstat(m_fd, &st) != 0) RaiseIo(errno);
    return st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void CFile::SetLength(std::uint64_t length) {
    CheckOpen();
    // A larger value would turn negative in the cast to off_t.
    if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) RaiseIo(EFBIG);
    int rc;
    do {
        rc = ::ftruncate(m_fd, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) RaiseIo(errno);
}

void CFile::Flush() {
    CheckOpen();
    // Read-only descriptors have nothing of this opener's to write through.
    if ((m_flags & kAccessMask) == openRead) return;
    // EINVAL comes from descriptors that cannot be synced, such as pipes, and EROFS from read-only
    // file systems; neither counts as a failure.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) RaiseIo(errno);
}

void CFile::Close() {
    if (m_fd == -1) return;
    const int fd = m_fd;
    // The member is cleared before the close so that the object counts as closed even when RaiseIo
    // throws. m_name stays, since the message needs it.
    m_fd = -1;
    m_regular = false;
    // The descriptor is released even when close reports an error; retrying is not safe.
    if (::close(fd) != 0 && errno != EINTR) RaiseIo(errno);
}

}  // namespace Mrw
