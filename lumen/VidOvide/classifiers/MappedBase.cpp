/*
 * Keeps a growing record file mapped as a whole and edits it in place through offsets. Open picks
 * the system flags, maps the file and writes or checks the header before the matching hook runs.
 * The data end lives in the mapped header itself: ReserveSpace advances it, remapping when the
 * file must grow, and the list methods link records by offset. Writing methods set m_modified,
 * which tells Close to cut off the slack.
 */
#include "lumen/VidOvide/classifiers/MappedBase.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "lumen/engine/MessageIds.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace {

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The header fields by offset.
constexpr size_t kMagicAt = 0x00, kVersionAt = 0x04, kLevelAt = 0x08, kStartAt = 0x10, kEndAt = 0x14;

std::filesystem::path PathOf(const Mrw::CUnicodeString& name) { return std::filesystem::path(name.ToUtf8()); }

}  // namespace

// The hooks that run from here are this class's own empty ones, because a derived part is not
// constructed yet.
CMappedBase::CMappedBase(const Mrw::CUnicodeString& fileName, int mode, bool readOnly) {
    Open(fileName, mode, readOnly);
}

CMappedBase::~CMappedBase() {
    try {
        // A derived part is already destroyed here, so its OnClose is out of reach; a class that
        // needs its hook has to call Close in its own destructor.
        Close();
    } catch (const Mrw::CException& e) {
        Mrw::Warning(e);
    }
}

void CMappedBase::Open(const Mrw::CUnicodeString& fileName, int mode, bool readOnly) {
    MRW_ASSERT(m_view == nullptr && m_fd < 0);
    MRW_ASSERT(mode >= OpenExisting && mode <= CreateAlways);
    // Creating writes the header: a read-only base can only open.
    MRW_ASSERT(!readOnly || mode == OpenExisting);
    m_readOnly = readOnly;
    m_modified = false;
    const std::filesystem::path path = PathOf(fileName);
    const bool existed = std::filesystem::exists(path);
    int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    bool isNew = false;
    switch (mode) {
    case OpenExisting:
        break;
    case CreateNew:
        if (existed) Mrw::GenerateCheck(ERR_LU_MB_FILE_ALREADY_EXISTS, fileName);
        // O_EXCL makes the system refuse a file that appears after the check above, and the
        // resulting EEXIST is turned into the same error below.
        flags |= O_CREAT | O_EXCL;
        isNew = true;
        break;
    case OpenOrCreate:
        flags |= O_CREAT;
        // An existing file goes through the header check even when it is empty, and is then
        // refused as too short.
        isNew = !existed;
        break;
    case CreateAlways:
        flags |= O_CREAT | O_TRUNC;
        isNew = true;
        break;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        if (errno == EEXIST) Mrw::GenerateCheck(ERR_LU_MB_FILE_ALREADY_EXISTS, fileName);
        Mrw::GenerateCheckLastError(errno);
    }
    m_fd = fd;
    m_fileName = fileName;
    try {
        if (isNew)
            InitNew();
        else
            CheckHeader();
    } catch (...) {
        // Undoes the work directly instead of through Close, so OnClose does not run for a base
        // that never finished opening and the first error is the one passed on.
        if (m_view) {
            ::munmap(m_view, m_mappedSize);
            m_view = nullptr;
        }
        ::close(m_fd);
        m_fd = -1;
        m_modified = false;
        m_mappedSize = 0;
        throw;
    }
}

void CMappedBase::InitNew() {
    // The length has to be set first: an empty file cannot be mapped.
    if (::ftruncate(m_fd, kHeaderSize) != 0) Mrw::GenerateCheckLastError(errno);
    Map();
    std::memset(m_view, 0, kHeaderSize);
    Store32(m_view + kMagicAt, kMagic);
    Store32(m_view + kVersionAt, 1);
    // Start and end both at 92 mean that there are no records yet. The level and the root stay 0
    // from the clearing.
    Store32(m_view + kStartAt, kHeaderSize);
    Store32(m_view + kEndAt, kHeaderSize);
    m_modified = true;
    OnCreate();
}

void CMappedBase::CheckHeader() {
    struct stat st;
    if (::fstat(m_fd, &st) != 0) Mrw::GenerateCheckLastError(errno);
    // The length is checked before mapping, so that the header reads below stay inside the view.
    if (uint64_t(st.st_size) < kHeaderSize) Mrw::GenerateCheck(ERR_LU_MB_INVALID_FILE, m_fileName);
    // Offsets are 32-bit: a longer file cannot be ours.
    if (uint64_t(st.st_size) > UINT32_MAX) Mrw::GenerateCheck(ERR_LU_MB_INVALID_FILE, m_fileName);
    Map();
    if (Load32(m_view + kMagicAt) != kMagic) Mrw::GenerateCheck(ERR_LU_MB_INVALID_FILE, m_fileName);
    if (Load32(m_view + kVersionAt) != 1 || int32_t(Load32(m_view + kLevelAt)) > 0)
        Mrw::GenerateCheck(ERR_LU_MB_INVALID_VERSION, m_fileName);
    const uint32_t start = Load32(m_view + kStartAt), end = Load32(m_view + kEndAt);
    // Together these tests give 92 <= start <= end <= mapped size, which the subtraction in
    // ReserveSpace relies on.
    if (start < kHeaderSize || start > end || end > m_mappedSize)
        Mrw::GenerateCheck(ERR_LU_MB_INVALID_VERSION, m_fileName);
    OnOpen();
}

void CMappedBase::Map() {
    // The length is taken anew because ReserveSpace comes here after changing it.
    struct stat st;
    if (::fstat(m_fd, &st) != 0) Mrw::GenerateCheckLastError(errno);
    m_mappedSize = uint64_t(st.st_size);
    const int protection = m_readOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    void* view = ::mmap(nullptr, m_mappedSize, protection, MAP_SHARED, m_fd, 0);
    if (view == MAP_FAILED) Mrw::GenerateCheckLastError(errno);
    m_view = static_cast<uint8_t*>(view);
}

void CMappedBase::Unmap() {
    MRW_ASSERT(!(m_readOnly && m_modified));
    if (m_view == nullptr) return;
    int error = 0;
    // Flushing needs the view, so it precedes unmapping. A failure does not stop the unmapping,
    // and the first error is raised at the end.
    if (!m_readOnly && ::msync(m_view, m_mappedSize, MS_SYNC) != 0) error = errno;
    if (::munmap(m_view, m_mappedSize) != 0 && error == 0) error = errno;
    m_view = nullptr;
    if (error != 0) Mrw::GenerateCheckLastError(error);
}

void CMappedBase::Close() {
    if (m_fd < 0) {
        MRW_ASSERT(!m_modified);
        return;
    }
    // System errors are collected from here on, so that the descriptor is still closed and the
    // state reset. An exception from OnClose takes precedence over them.
    int error = 0;
    std::exception_ptr pending;
    try {
        OnClose();
    } catch (...) {
        pending = std::current_exception();
    }
    // Read now, because the value lies in the view that is about to go. Without a view it is 0,
    // and the file is not cut.
    const uint32_t end = m_view ? DataEnd() : 0;
    try {
        Unmap();
    } catch (const Mrw::CLastErrorException& e) {
        error = e.Error();
    }
    if (m_modified && end > 0) {
        MRW_ASSERT(!m_readOnly);
        // For example, a new base that took one record of 100 bytes grew to 92 + 524288 = 524380
        // bytes and is cut to 92 + 102 = 194.
        if (::ftruncate(m_fd, end) != 0 && error == 0) error = errno;
    }
    // The access time now, the write time too when written.
    struct timespec times[2];
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_nsec = m_modified ? UTIME_NOW : UTIME_OMIT;
    times[0].tv_sec = times[1].tv_sec = 0;
    ::futimens(m_fd, times);  // best effort: a file we may not touch keeps its times
    if (::close(m_fd) != 0 && error == 0) error = errno;
    m_fd = -1;
    m_modified = false;
    m_mappedSize = 0;
    if (pending) std::rethrow_exception(pending);
    if (error != 0) Mrw::GenerateCheckLastError(error);
}

uint32_t CMappedBase::DataStart() const noexcept { return m_view ? Load32(m_view + kStartAt) : 0; }
uint32_t CMappedBase::DataEnd() const noexcept { return m_view ? Load32(m_view + kEndAt) : 0; }

uint32_t CMappedBase::ReserveSpace(uint32_t n) {
    MRW_ASSERT(m_view != nullptr && !m_readOnly);
    m_modified = true;
    // The marker takes 2 bytes. Counting in 64 bits keeps a large n from wrapping past the limit
    // check.
    const uint64_t need = uint64_t(n) + 2;
    const uint64_t end = DataEnd();
    if (end + need > UINT32_MAX) Mrw::GenerateCheck(ERR_LU_MB_INVALID_FILE, m_fileName);
    if (m_mappedSize - end < need) {
        // A mapped size of 20000000 grows by its tenth, 2000000, while a small file usually grows
        // by 524288. The cap still leaves enough room, as end + need was checked against the same
        // limit.
        const uint64_t grown = std::min<uint64_t>(
            m_mappedSize + std::max<uint64_t>({m_mappedSize / 10, need, kMinGrowth}), UINT32_MAX);
        ::munmap(m_view, m_mappedSize);
        m_view = nullptr;
        if (::ftruncate(m_fd, off_t(grown)) != 0) {
            const int error = errno;
            // Maps the file again at its present length, so that the base stays usable after a
            // failed growth, for instance on a full disk.
            Map();
            Mrw::GenerateCheckLastError(error);
        }
        Map();
    }
    const uint16_t marker = kMarker;
    std::memcpy(m_view + end, &marker, 2);
    Store32(m_view + kEndAt, uint32_t(end + need));
    // The offset skips the marker: the first record of a new base is at 92 + 2 = 94.
    return uint32_t(end + 2);
}

bool CMappedBase::IsRecord(uint32_t offset, uint32_t size) const noexcept {
    if (m_view == nullptr) return false;
    const uint32_t start = DataStart(), end = DataEnd();
    // The lower bound keeps the marker read before the offset within the data, and the 64-bit sum
    // keeps a huge size from wrapping below end.
    if (uint64_t(offset) < uint64_t(start) + 2 || uint64_t(offset) + size > end) return false;
    uint16_t marker;
    std::memcpy(&marker, m_view + offset - 2, 2);
    return marker == kMarker;
}

uint8_t* CMappedBase::GetRecord(uint32_t offset) const {
    MRW_ASSERT(m_view != nullptr);
    MRW_ASSERT(uint64_t(offset) >= uint64_t(DataStart()) + 2 && offset < DataEnd());
    uint16_t marker;
    std::memcpy(&marker, m_view + offset - 2, 2);
    MRW_ASSERT(marker == kMarker);
    return m_view + offset;
}

CMappedBase::CLinks* CMappedBase::Links(uint32_t offset) const {
    MRW_ASSERT(IsRecord(offset, 8));
    return reinterpret_cast<CLinks*>(GetRecord(offset));
}

void CMappedBase::AddHead(CList& list, uint32_t o) { Link(list, o, true); }
void CMappedBase::AddTail(CList& list, uint32_t o) { Link(list, o, false); }

void CMappedBase::Link(CList& list, uint32_t o, bool atHead) {
    MRW_ASSERT(!m_readOnly);
    CLinks* node = Links(o);
    MRW_ASSERT(node->previous == 0 && node->next == 0);
    m_modified = true;
    if (list.first == 0) {
        MRW_ASSERT(list.last == 0);
        list.first = list.last = o;
        return;
    }
    // A lone member has both links 0 just like a fresh record, so this comparison is what catches
    // adding it twice.
    MRW_ASSERT(list.last != 0 && list.first != o && list.last != o);
    if (atHead) {
        node->next = list.first;
        Links(list.first)->previous = o;
        list.first = o;
    } else {
        node->previous = list.last;
        Links(list.last)->next = o;
        list.last = o;
    }
}

void CMappedBase::InsertAfter(CList& list, uint32_t e, uint32_t o) {
    MRW_ASSERT(!m_readOnly);
    CLinks* node = Links(o);
    MRW_ASSERT(node->previous == 0 && node->next == 0 && e != o);
    CLinks* existing = Links(e);
    m_modified = true;
    // The record e must belong to the list. When it is the last one there is no following
    // neighbour to relink, so the list's tail moves instead.
    if (existing->next == 0) {
        MRW_ASSERT(list.last == e);
        existing->next = o;
        list.last = o;
        node->previous = e;
        return;
    }
    node->next = existing->next;
    node->previous = e;
    Links(existing->next)->previous = o;
    // Overwritten last, because the line above still needs the old next offset.
    existing->next = o;
}

const Mrw::CUnicodeString& CMappedBase::GetFileName() const {
    MRW_ASSERT(m_fd >= 0);
    return m_fileName;
}

uint32_t CMappedBase::GetRoot() const {
    MRW_ASSERT(m_view != nullptr);
    return Load32(m_view + kRootOffset);
}

void CMappedBase::SetRoot(uint32_t offset) {
    MRW_ASSERT(m_view != nullptr && !m_readOnly);
    Store32(m_view + kRootOffset, offset);
    m_modified = true;
}

void CMappedBase::SetModified() {
    MRW_ASSERT(!m_readOnly);
    // Close depends on this mark to trim the file and renew its write time.
    m_modified = true;
}
