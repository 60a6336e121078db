// Object blobs that name a class which exists but is never stored.
#include "lumen/public/ObjectBlob.h"

#include <gtest/gtest.h>

#include "platform/Marrow/Archive.h"

using Mrw::operator""_us;

namespace {

class CNeverStored : public Mrw::IObject {};

Mrw::CPtr<Mrw::IObject> MakeNeverStored() { return Mrw::CPtr<Mrw::IObject>(new CNeverStored); }

// A blob of a registered class without its own Serialize was an internal error when read;
// it is bad data, so the archive's error. Storing such an object stays an internal error.
TEST(ObjectBlob, ClassThatCannotBeSerializedIsBadArchive) {
    Mrw::RegisterCreateObjectFunction(&MakeNeverStored, typeid(CNeverStored), u"NeverStored"_us);
    CBlob blob;
    {
        CFastArrayMemFile file(blob);
        Mrw::CArchive archive(file, Mrw::CArchive::store, 64);
        archive.WriteClassName(u"NeverStored"_us);
        archive.WriteInt<uint32_t>(7);
        archive.Close();
    }
    try {
        BlobToObject(blob);
        ADD_FAILURE() << "the blob was read";
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id(), u"ERR_BAD_ARCHIVE"_us);
        EXPECT_EQ(e.Param(0), u"(object blob)"_us);
    }
    CNeverStored object;
    EXPECT_THROW(ObjectToBlob(object), Mrw::CInternalError);
    Mrw::UnregisterCreateObjectFunction(typeid(CNeverStored));
}

}  // namespace
