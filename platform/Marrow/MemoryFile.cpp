// Files held in memory.
#include "platform/Marrow/MemoryFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/Marrow/Exception.h"

namespace Mrw {

// Reads and writes bytes at m_position in one of two kinds of storage: a vector reached through
// m_blob, or a fixed view of the caller's memory. StorageData, StorageSize and StorageResize hide
// the difference from the other methods. Read, Write, Seek and the length calls require the file
// to be open, whereas GetData and GetSize do not.
CMemoryFile::CMemoryFile() : m_blob(&m_own) {}

CMemoryFile::CMemoryFile(const void* data, std::size_t size)
    : m_view(static_cast<const std::uint8_t*>(data)), m_viewSize(size) {
    if (!data && size != 0) MRW_INTERNAL_ERROR();
    // An empty view still needs a non-null address to tell it from a blob.
    if (!m_view) m_view = reinterpret_cast<const std::uint8_t*>(&m_viewSize);
}

// Only the address is kept, so the vector must outlive this object; writes change it directly.
CMemoryFile::CMemoryFile(std::vector<std::uint8_t>& blob) : m_blob(&blob) {}

CMemoryFile::~CMemoryFile() = default;

std::uint8_t* CMemoryFile::StorageData() {
    return m_blob ? m_blob->data() : const_cast<std::uint8_t*>(m_view);
}

std::size_t CMemoryFile::StorageSize() const { return m_blob ? m_blob->size() : m_viewSize; }

void CMemoryFile::StorageResize(std::size_t size) {
    // A view has a fixed size and cannot be resized.
    if (!m_blob) MRW_INTERNAL_ERROR();
    try {
        m_blob->resize(size);
    } catch (const std::bad_alloc&) {
        ThrowMemoryException();
    } catch (const std::length_error&) {
        ThrowMemoryException();
    }
}

// The pointer can go stale once a Write past the end or SetLength resizes the vector.
const std::uint8_t* CMemoryFile::GetData() const {
    return const_cast<CMemoryFile*>(this)->StorageData();
}

std::size_t CMemoryFile::GetSize() const { return StorageSize(); }

void CMemoryFile::CheckOpen() const {
    if (!m_open) MRW_INTERNAL_ERROR();
}

std::size_t CMemoryFile::Read(void* buffer, std::size_t count) {
    CheckOpen();
    const std::size_t size = StorageSize();
    // Also keeps the subtraction below from wrapping when the position lies past the end.
    if (m_position >= size || count == 0) return 0;
    // With 10 bytes and position 8, a request for 5 copies 2.
    const std::size_t n = std::min(count, size - m_position);
    std::memcpy(buffer, StorageData() + m_position, n);
    m_position += n;
    return n;
}

void CMemoryFile::Write(const void* buffer, std::size_t count) {
    CheckOpen();
    if (!IsStorageWritable()) GenerateCheck(ERR_FILE_IO, m_name, u"The memory file is read-only.");
    if (count == 0) return;
    if (count > std::numeric_limits<std::size_t>::max() - m_position) ThrowMemoryException();
    const std::size_t endPos = m_position + count;
    // Growth comes before StorageData is called, as resizing may move the bytes. With size 10 and
    // position 8, writing 5 bytes grows the storage to 13.
    if (endPos > StorageSize()) StorageResize(endPos);
    std::memcpy(StorageData() + m_position, buffer, count);
    m_position = endPos;
}

// The target must lie within 0 and the size, both included: with size 10 and position 4, an offset
// from current may run from -4 to 6.
std::uint64_t CMemoryFile::Seek(std::int64_t offset, SeekFrom from) {
    CheckOpen();
    const std::size_t size = StorageSize();
    const std::int64_t base = from == begin ? 0
                              : from == current ? static_cast<std::int64_t>(m_position)
                                                : static_cast<std::int64_t>(size);
    // Neither sum can overflow by much: base is a size in memory.
    if (offset < -base || offset > static_cast<std::int64_t>(size) - base) MRW_INTERNAL_ERROR();
    m_position = static_cast<std::size_t>(base + offset);
    return m_position;
}

std::uint64_t CMemoryFile::GetPosition() const {
    CheckOpen();
    return m_position;
}

std::uint64_t CMemoryFile::GetLength() const {
    CheckOpen();
    return StorageSize();
}

void CMemoryFile::SetLength(std::uint64_t length) {
    CheckOpen();
    if (!IsStorageWritable()) GenerateCheck(ERR_FILE_IO, m_name, u"The memory file is read-only.");
    if (length > std::numeric_limits<std::size_t>::max()) ThrowMemoryException();
    StorageResize(static_cast<std::size_t>(length));
    // Shrinking pulls the position back to the new end; growing leaves it alone.
    if (m_position > length) m_position = static_cast<std::size_t>(length);
}

void CMemoryFile::Flush() { CheckOpen(); }

}  // namespace Mrw
