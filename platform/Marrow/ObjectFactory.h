// The object factory: classes registered under a name and created by that name.
#pragma once

#include <typeinfo>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {

// %1: the class name.
extern const CError ERR_UNKNOWN_CLASS;

// Answers a new object of its class; never null.
using CreateObjectFunction = CPtr<IObject> (*)();

// Makes the class of type creatable under name. The module that holds the creation
// function owns the class: its initialisation function runs before the first object is
// created (see Module.h). A null function, an empty name, a name or a type registered
// already are internal errors (flagged in the static part). Thread-safe.
void RegisterCreateObjectFunction(CreateObjectFunction create, const std::type_info& type,
                                  const CUnicodeString& name);
// Withdraws the registration of type; a type that is not registered is an internal error
// (flagged in the static part). Thread-safe.
void UnregisterCreateObjectFunction(const std::type_info& type);

// A new object of the class registered under name (exact spelling). Raises
// ERR_UNKNOWN_CLASS with the name when none is; errors of the owning module's
// initialisation function reach the caller; a creation function that answers null is an
// internal error. Thread-safe; a module is not to be unloaded while its classes are being
// created.
CPtr<IObject> DoCreateObject(const CUnicodeString& name);

// As DoCreateObject, and the object must be an I: an internal error when it is not.
template <class I>
CPtr<I> DoCreateObject(const CUnicodeString& name) {
    CPtr<IObject> object = DoCreateObject(name);
    I* typed = dynamic_cast<I*>(object.Get());
    if (!typed)
        GenerateInternalError(0, u"DoCreateObject: the object does not have the expected interface:",
                              name, __FILE__, __LINE__);
    return CPtr<I>(typed);
}

// The name under which the object's class is registered; a class that is not registered
// is an internal error. Thread-safe.
CUnicodeString GetObjectClassName(const IObject& object);

}  // namespace Mrw
