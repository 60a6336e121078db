// A growing file of variable-size records, mapped into memory as a whole and addressed by file
// offsets, so that links between records survive closing, reopening and remapping.
//
// File layout (little-endian):
//   0x00  4   magic 0x4D424654 (bytes 54 46 42 4D)           else ERR_LU_MB_INVALID_FILE
//   0x04  4   format version, 1                               else ERR_LU_MB_INVALID_VERSION
//   0x08  4   compatibility level (int32), written 0; > 0 is ERR_LU_MB_INVALID_VERSION
//   0x0C  4   reserved, 0
//   0x10  4   data start, 92; must be at least 92            \ else
//   0x14  4   data end: first unused byte; start <= end <= the file length  / ERR_LU_MB_INVALID_VERSION
//   0x18  68  user area; its first dword is the offset of the user's root record
//   0x5C  .   records, each after the 16-bit marker 0xDA7A; a record's offset is that of its
//             first byte after the marker. Space is never given back.
// A file shorter than 92 bytes is ERR_LU_MB_INVALID_FILE. Bytes between data end and the file
// length are slack left by growth; closing a modified base cuts the file back to data end.
//
// A record list is a pair of uint32 offsets (first, last), 0 for none; a member record starts
// with two uint32 offsets (previous, next), 0 at the ends; a record enters a list with both 0.
//
// The file is mapped shared and without a name: a name made from the path could be taken by
// another process. A failed system call raises the system's error with errno's text. No
// locking: one object is used by one thread at a time.
#pragma once

#include <cstdint>

#include "platform/Marrow/UnicodeString.h"

class CMappedBase {
public:
    static constexpr uint32_t kMagic = 0x4D424654;
    static constexpr uint32_t kHeaderSize = 92;
    static constexpr uint16_t kMarker = 0xDA7A;
    static constexpr uint32_t kMinGrowth = 524288;
    static constexpr uint32_t kRootOffset = 0x18;

    enum EOpenMode { OpenExisting = 0, CreateNew = 1, OpenOrCreate = 2, CreateAlways = 3 };

    // Records lie at any even offset: the views of their fields are byte-aligned.
    struct __attribute__((packed)) CList {
        uint32_t first;
        uint32_t last;
    };
    struct __attribute__((packed)) CLinks {
        uint32_t previous;
        uint32_t next;
    };

    // Opens at once (see Open).
    CMappedBase(const Mrw::CUnicodeString& fileName, int mode, bool readOnly);
    CMappedBase(const CMappedBase&) = delete;
    CMappedBase& operator=(const CMappedBase&) = delete;
    // Closes; a failure of closing goes to Warning, never further.
    virtual ~CMappedBase();

    // Mode 0 opens an existing file; 1 creates one and refuses an existing file with
    // ERR_LU_MB_FILE_ALREADY_EXISTS (the file untouched); 2 opens or creates; 3 creates,
    // replacing an existing file. A read-only base only opens (mode 0). Any other mode, or an
    // open base, is an internal error. On any failure the object holds no view and no file.
    void Open(const Mrw::CUnicodeString& fileName, int mode, bool readOnly);
    // Calls OnClose, unmaps, cuts a modified file to data end, closes it and sets its access
    // time (and its write time when modified). Does nothing on a closed base. A failed system
    // call is raised, after everything else was undone.
    void Close();
    bool IsOpen() const noexcept { return m_fd >= 0; }

    // Room for a record of n bytes at data end; its offset. Grows the file by the largest of a
    // tenth of its mapped size, n + 2 and 512 KB when needed, which remaps: record addresses
    // go stale. Internal error on a read-only base; n beyond what a 32-bit file offset can
    // hold is ERR_LU_MB_INVALID_FILE.
    uint32_t ReserveSpace(uint32_t n);
    // The address of the record at offset. An offset outside the records or without the
    // marker before it is an internal error.
    uint8_t* GetRecord(uint32_t offset) const;
    // Whether offset names a record that has size bytes before data end.
    bool IsRecord(uint32_t offset, uint32_t size) const noexcept;

    // Link a fresh record (both links 0) into a list; broken links are internal errors.
    void AddHead(CList& list, uint32_t offset);
    void AddTail(CList& list, uint32_t offset);
    void InsertAfter(CList& list, uint32_t existing, uint32_t offset);

    const Mrw::CUnicodeString& GetFileName() const;
    bool IsReadOnly() const noexcept { return m_readOnly; }
    bool IsModified() const noexcept { return m_modified; }
    uint32_t DataStart() const noexcept;
    uint32_t DataEnd() const noexcept;
    uint64_t MappedSize() const noexcept { return m_mappedSize; }

    // The first dword of the user area.
    uint32_t GetRoot() const;
    void SetRoot(uint32_t offset);
    // Marks the base as written (callers that write through GetRecord).
    void SetModified();

protected:
    // Closed; a derived class opens from its own constructor, so that its OnOpen and OnCreate
    // are the ones called.
    CMappedBase() = default;

    // After an existing file was opened and its header checked.
    virtual void OnOpen() {}
    // After a new file got its header; the derived class makes its root record here.
    virtual void OnCreate() {}
    // At the start of Close, while the view is mapped.
    virtual void OnClose() {}

    uint8_t* View() const noexcept { return m_view; }

private:
    void Map();
    void Unmap();
    void InitNew();
    void CheckHeader();
    CLinks* Links(uint32_t offset) const;
    void Link(CList& list, uint32_t offset, bool atHead);

    bool m_readOnly = false;
    int m_fd = -1;
    uint8_t* m_view = nullptr;
    bool m_modified = false;
    uint64_t m_mappedSize = 0;
    Mrw::CUnicodeString m_fileName;
};
