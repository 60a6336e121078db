// Files of the library: the base that archives read and write, and the disk file over a
// POSIX descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Marrow/UnicodeString.h"

namespace Mrw {

// The text of an errno value, for the reason parameter of file messages.
CUnicodeString GetSystemErrorText(int error);

// Base of the files an archive works on (CFile, CMemoryFile). Positions and lengths are byte
// counts from the start. Operations on a closed file are internal errors. One object is used
// by one thread at a time.
class __attribute__((visibility("default"))) CFileBase {
public:
    enum SeekFrom { begin = 0, current = 1, end = 2 };

    CFileBase() = default;
    CFileBase(const CFileBase&) = delete;
    CFileBase& operator=(const CFileBase&) = delete;
    virtual ~CFileBase();

    // Reads up to count bytes at the position and moves past them; answers the number read,
    // fewer than count only at the end of the file.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes all count bytes at the position, growing the file as needed; raises
    // ERR_FILE_IO when the file cannot take them.
    virtual void Write(const void* buffer, std::size_t count) = 0;
    // Moves the position and answers the new one. A position before the start raises
    // ERR_FILE_IO on a disk file and is an internal error on a memory file.
    virtual std::uint64_t Seek(std::int64_t offset, SeekFrom from) = 0;
    void SeekToBegin() { Seek(0, begin); }
    std::uint64_t SeekToEnd() { return Seek(0, end); }
    virtual std::uint64_t GetPosition() const = 0;
    virtual std::uint64_t GetLength() const = 0;
    // Cuts the file to length bytes or extends it with zero bytes; the position stays.
    virtual void SetLength(std::uint64_t length) = 0;
    // Hands written data on to its final storage (disk for a disk file).
    virtual void Flush() = 0;
    // Closing a closed file does nothing.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // False when GetLength says nothing about how many bytes a reader will get (a pipe or a
    // terminal): archives then bound what they read by a fixed cap instead.
    virtual bool HasKnownLength() const { return true; }
    // The name for messages; a memory file has none unless given one.
    virtual CUnicodeString GetFileName() const = 0;
};

// A disk file over a POSIX descriptor. Open flags combine one access, one sharing mode and
// the options (the values are those callers store):
//   access  0x0000 read; 0x0001 write; 0x0002 read and write.
//   sharing 0x0000 no sharing rule: no lock is taken;
//           0x0010 not shared: an exclusive lock;
//           0x0020 others may read: a shared lock when the file is opened for reading only,
//                  an exclusive one when this opener may write;
//           0x0030 others may write but not read: an exclusive lock;
//           0x0040 others may do anything: no lock.
//           Locks are advisory (flock), taken without waiting, and held until Close; they keep
//           apart every opener that goes through this class, in this process or another, and
//           a conflict raises ERR_CANT_OPEN_FILE.
//   0x0080  the descriptor is not inherited by programs the process starts (close-on-exec).
//   0x1000  create the file when missing, else empty it;
//   0x2000  with 0x1000: keep an existing file's contents. Without 0x1000 the file must
//           exist and is never emptied.
// New files get mode 0666 less the process's umask. A descriptor of -1 means closed.
class __attribute__((visibility("default"))) CFile : public CFileBase {
public:
    enum OpenFlags : unsigned {
        openRead = 0x0000,
        openWrite = 0x0001,
        openReadWrite = 0x0002,
        shareNone = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        openNoInherit = 0x0080,
        openCreate = 0x1000,
        openNoTruncate = 0x2000,
    };

    // A closed file.
    CFile() = default;
    // Opens at once; raises as Open does.
    CFile(const CUnicodeString& name, unsigned flags);
    // Closes without raising; a failure to close is lost.
    ~CFile() override;

    // Opens name (UTF-8 on disk) with the flags above. A missing file, a folder, a refused
    // permission or a sharing conflict raise ERR_CANT_OPEN_FILE with the name and the reason.
    // Opening an open file, or flags outside the table, are internal errors.
    void Open(const CUnicodeString& name, unsigned flags);

    std::size_t Read(void* buffer, std::size_t count) override;
    // A file opened for reading only raises ERR_FILE_IO.
    void Write(const void* buffer, std::size_t count) override;
    std::uint64_t Seek(std::int64_t offset, SeekFrom from) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;
    void SetLength(std::uint64_t length) override;
    // Writes the file's data through to the disk (fsync).
    void Flush() override;
    // Raises ERR_FILE_IO when the system reports a failure; the file is closed either way.
    void Close() override;
    bool IsOpen() const override { return m_fd != -1; }
    bool HasKnownLength() const override { return m_regular; }
    CUnicodeString GetFileName() const override { return m_name; }

    // The descriptor, -1 while closed. The file keeps owning it.
    int GetHandle() const noexcept { return m_fd; }
    unsigned GetOpenFlags() const noexcept { return m_flags; }

private:
    void CheckOpen() const;
    [[noreturn]] void RaiseIo(int error) const;

    int m_fd = -1;
    unsigned m_flags = 0;
    bool m_regular = false;
    CUnicodeString m_name;
};

}  // namespace Mrw
