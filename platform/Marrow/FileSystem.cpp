// Path helpers, file-system checks and the safe replacement of files.
#include "platform/Marrow/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Marrow/Exception.h"

namespace Mrw::FileSystem {

namespace {

constexpr char16_t kSeparator = u'/';

// Position just after the last separator, 0 when there is none.
int NameStart(const CUnicodeString& path) { return path.ReverseFind(kSeparator) + 1; }

std::filesystem::path ToPath(const CUnicodeString& path) {
    return std::filesystem::path(path.ToUtf8());
}

}  // namespace

CUnicodeString Merge(const CUnicodeString& folder, const CUnicodeString& name) {
    if (folder.IsEmpty() || (!name.IsEmpty() && name[0] == kSeparator)) return name;
    if (folder[folder.Length() - 1] == kSeparator) return folder + name;
    return folder + kSeparator + name;
}

CUnicodeString GetDrive(const CUnicodeString&) { return {}; }

CUnicodeString GetFolder(const CUnicodeString& path) { return path.Left(NameStart(path)); }

CUnicodeString GetDrivePath(const CUnicodeString& path) { return GetDrive(path) + GetFolder(path); }

CUnicodeString GetFileName(const CUnicodeString& path) { return path.Mid(NameStart(path)); }

CUnicodeString GetName(const CUnicodeString& path) {
    const CUnicodeString name = GetFileName(path);
    const int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

CUnicodeString CanonicalizePath(const CUnicodeString& path) {
    if (path.IsEmpty()) return path;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(ToPath(path), ec);
    if (ec) absolute = ToPath(path);
    std::filesystem::path result = std::filesystem::weakly_canonical(absolute, ec);
    if (ec) result = absolute.lexically_normal();
    std::string text = result.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return CUnicodeString::FromUtf8(text);
}

bool AccessFile(const CUnicodeString& path, AccessMode mode) {
    int how = F_OK;
    if (mode & accessRead) how |= R_OK;
    if (mode & accessWrite) how |= W_OK;
    return !path.IsEmpty() && ::access(path.ToUtf8().c_str(), how) == 0;
}

bool Exists(const CUnicodeString& path) { return AccessFile(path, accessExists); }

namespace {

// A name for the new file beside target that no other writer uses at the same time: the
// process, a counter and the time.
CUnicodeString TemporaryNameFor(const CUnicodeString& target) {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" +
                               std::to_string(counter.fetch_add(1)) + "-" +
                               std::to_string(static_cast<unsigned long long>(now) % 1000000007ull);
    // Long names give way to a fixed stem so that the new name stays within the system's
    // limit of 255 bytes.
    CUnicodeString stem = GetFileName(target);
    if (stem.ToUtf8().size() > 200) stem = u"replace";
    return GetFolder(target) + u'.' + stem + CUnicodeString::FromAscii(suffix);
}

// The file a symbolic link names, so that the link stays a link; target itself otherwise.
CUnicodeString ResolveLink(const CUnicodeString& target) {
    struct stat st;
    const std::string path = target.ToUtf8();
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return target;  // a dangling link is replaced itself
    CUnicodeString resolved = CUnicodeString::FromUtf8(real);
    std::free(real);
    return resolved;
}

void SyncFolder(const CUnicodeString& file) {
    CUnicodeString folder = GetFolder(file);
    if (folder.IsEmpty()) folder = u".";
    const int fd = ::open(folder.ToUtf8().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1) return;  // the rename is done; only its durability is in question
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0 && error != EINVAL && error != EROFS)
        GenerateCheck(ERR_FILE_IO, folder, GetSystemErrorText(error));
}

}  // namespace

void ReplaceFile(const CUnicodeString& target, const std::function<void(CFile& file)>& write) {
    if (target.IsEmpty() || !write) MRW_INTERNAL_ERROR();
    const CUnicodeString real = ResolveLink(target);
    const CUnicodeString temporary = TemporaryNameFor(real);
    CFile file(temporary, CFile::openWrite | CFile::shareExclusive | CFile::openNoInherit |
                              CFile::openCreate);
    try {
        struct stat st;
        if (::stat(real.ToUtf8().c_str(), &st) == 0 &&
            ::fchmod(file.GetHandle(), st.st_mode & 07777) != 0)
            GenerateCheck(ERR_FILE_IO, temporary, GetSystemErrorText(errno));
        write(file);
        if (!file.IsOpen()) MRW_INTERNAL_ERROR();
        file.Flush();
        file.Close();
        if (::rename(temporary.ToUtf8().c_str(), real.ToUtf8().c_str()) != 0)
            GenerateCheck(ERR_FILE_IO, real, GetSystemErrorText(errno));
    } catch (...) {
        if (file.IsOpen()) {
            try {
                file.Close();
            } catch (...) {
                // The write already failed; that is the error to report.
            }
        }
        ::unlink(temporary.ToUtf8().c_str());
        throw;
    }
    SyncFolder(real);
}

}  // namespace Mrw::FileSystem
