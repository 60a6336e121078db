// Serializable objects as byte arrays and back.
#include "lumen/public/ObjectBlob.h"

#include <climits>
#include <cstring>

#include "platform/Marrow/Archive.h"

using Mrw::operator""_us;

void CFastArrayMemFile::StorageResize(std::size_t size) {
    MRW_ASSERT(size <= static_cast<std::size_t>(INT_MAX));
    m_blob.SetSize(static_cast<int>(size));
}

CBlob ObjectToBlob(Mrw::IObject& object) {
    CBlob blob;
    CFastArrayMemFile file(blob);
    Mrw::CArchive archive(file, Mrw::CArchive::store, 512);
    archive.WriteClassName(Mrw::GetObjectClassName(object));
    object.Serialize(archive);
    archive.Close();
    file.Close();
    return blob;
}

Mrw::CPtr<Mrw::IObject> BlobToObject(const CBlob& blob) {
    // The file only reads, so the blob is not changed.
    CFastArrayMemFile file(const_cast<CBlob&>(blob));
    file.SetFileName(u"(object blob)"_us);
    Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
    Mrw::CPtr<Mrw::IObject> object = Mrw::DoCreateObject(archive.ReadClassName());
    object->Serialize(archive);
    archive.Close();
    return object;
}

bool BlobsEqual(const CBlob& a, const CBlob& b) noexcept {
    return a.GetSize() == b.GetSize() &&
           (a.GetSize() == 0 || std::memcmp(a.GetBuffer(), b.GetBuffer(), a.GetSize()) == 0);
}
