// Reference-counted objects.
#include "platform/Marrow/Object.h"

#include "platform/Marrow/Archive.h"

namespace Mrw {

IObject::~IObject() = default;

void IObject::Serialize(CArchive& archive) {
    // An archive that names a class which cannot be read is bad data, not a fault of the
    // code; storing such an object is.
    if (archive.IsLoading()) archive.ThrowBadArchive();
    MRW_INTERNAL_ERROR();
}

CFastObject::~CFastObject() = default;

}  // namespace Mrw
