// Serializable objects as byte arrays and back, so that objects compare by value.
//
// A blob is the archive stream of the object: its class name as the archive writes class
// names, then the object's own Serialize data.
#pragma once

#include <cstdint>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/ObjectFactory.h"

// Bytes of a serialized object; up to 2048 bytes live inside the array, more grow on the
// current memory manager.
using CBlob = Mrw::CFastArray<uint8_t, 2048>;

// A memory file over a blob: its contents are the blob's bytes, and writes beyond the end
// grow the blob, whose size is always the file's length. The blob must outlive the file.
class CFastArrayMemFile : public Mrw::CMemoryFile {
public:
    explicit CFastArrayMemFile(CBlob& blob) : m_blob(blob) {}

protected:
    uint8_t* StorageData() override { return m_blob.GetBuffer(); }
    std::size_t StorageSize() const override { return static_cast<std::size_t>(m_blob.GetSize()); }
    // A blob is limited to the array's int size; a larger one is an internal error.
    void StorageResize(std::size_t size) override;
    bool IsStorageWritable() const override { return true; }

private:
    CBlob& m_blob;
};

// The blob of object, whose class must be registered with the object factory (an internal
// error otherwise). Errors of the object's Serialize pass to the caller.
CBlob ObjectToBlob(Mrw::IObject& object);

// The object a blob holds, created by its class name through the object factory and read
// back. A class that is not registered raises ERR_UNKNOWN_CLASS, a truncated or damaged blob
// or one of a class that is never stored ERR_BAD_ARCHIVE; an object that is not an I is an
// internal error.
Mrw::CPtr<Mrw::IObject> BlobToObject(const CBlob& blob);
template <class I>
Mrw::CPtr<I> BlobToObject(const CBlob& blob) {
    Mrw::CPtr<Mrw::IObject> object = BlobToObject(blob);
    I* typed = dynamic_cast<I*>(object.Get());
    MRW_ASSERT(typed != nullptr);
    return Mrw::CPtr<I>(typed);
}

// Whether two blobs hold the same bytes.
bool BlobsEqual(const CBlob& a, const CBlob& b) noexcept;
