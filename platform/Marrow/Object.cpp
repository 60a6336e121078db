// Reference-counted objects.
#include "platform/Marrow/Object.h"

namespace Mrw {

IObject::~IObject() = default;

void IObject::Serialize(CArchive&) { MRW_INTERNAL_ERROR(); }

CFastObject::~CFastObject() = default;

}  // namespace Mrw
