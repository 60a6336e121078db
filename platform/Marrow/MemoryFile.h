// A file held in memory, over bytes of its own or of the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Marrow/File.h"

namespace Mrw {

// A file whose contents are bytes in memory; archives work on it as on a disk file. It is
// open from construction until Close. Seeking outside the contents (before the start or past
// the end) is an internal error; writing at the end grows the contents. One object is used by
// one thread at a time.
class __attribute__((visibility("default"))) CMemoryFile : public CFileBase {
public:
    // An empty file that owns its bytes.
    CMemoryFile();
    // A read-only file over size bytes of the caller's, which must stay alive and unchanged
    // while the file is open. Writing raises ERR_FILE_IO.
    CMemoryFile(const void* data, std::size_t size);
    // A file over the caller's blob: its bytes are the contents, writes change them and
    // writes beyond the end grow the blob, whose size is always the file's length. The blob
    // must outlive the file's use.
    explicit CMemoryFile(std::vector<std::uint8_t>& blob);
    ~CMemoryFile() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::uint64_t Seek(std::int64_t offset, SeekFrom from) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;
    // A position beyond the new end moves back to it.
    void SetLength(std::uint64_t length) override;
    void Flush() override;
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    CUnicodeString GetFileName() const override { return m_name; }
    // The name that messages about this file give.
    void SetFileName(const CUnicodeString& name) { m_name = name; }

    // The contents, GetSize() bytes; valid after Close too, until the next change. For a file
    // over a blob, the blob's bytes.
    const std::uint8_t* GetData() const;
    std::size_t GetSize() const;

protected:
    // Storage of the contents, for memory files over other containers: the bytes, their
    // number, and a change of that number (new bytes are zero; the bytes may move). The
    // defaults use the owned bytes, the caller's blob or the read-only view.
    virtual std::uint8_t* StorageData();
    virtual std::size_t StorageSize() const;
    virtual void StorageResize(std::size_t size);
    virtual bool IsStorageWritable() const { return m_view == nullptr; }

private:
    void CheckOpen() const;

    std::vector<std::uint8_t> m_own;
    std::vector<std::uint8_t>* m_blob = nullptr;  // m_own or the caller's; null for a view
    const std::uint8_t* m_view = nullptr;
    std::size_t m_viewSize = 0;
    std::size_t m_position = 0;
    bool m_open = true;
    CUnicodeString m_name;
};

}  // namespace Mrw
