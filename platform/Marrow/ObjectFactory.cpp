// The object factory's registry of creatable classes.
#include "platform/Marrow/ObjectFactory.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/Marrow/Module.h"

namespace Mrw {

const CError ERR_UNKNOWN_CLASS(u"ERR_UNKNOWN_CLASS", 1);

namespace {

// Registers the message text while the library's static objects are constructed. %1 stands for the
// class name that DoCreateObject passes along with the error.
const struct CFactoryMessages {
    CFactoryMessages() {
        RegisterMessageText(u"ERR_UNKNOWN_CLASS", u"There is no class named \"%1\" to create.");
    }
} g_factoryMessages;

// What is known of one class. std::type_index has no default constructor, so a record must be
// built with its type given.
struct CClassRecord {
    CreateObjectFunction create = nullptr;
    std::type_index type;
    ModuleHandle module = nullptr;
};

// Two views of the same registrations: byName leads to the record, byType back to the name. A
// class has one entry in each, and both are changed under the lock.
struct CRegistry {
    std::mutex lock;  // never held while calling out
    std::unordered_map<CUnicodeString, CClassRecord> byName;
    std::unordered_map<std::type_index, CUnicodeString> byType;
};

// Never destroyed: registrations are withdrawn by exit-time destructors of other modules,
// which may run after this library's own static objects are gone.
CRegistry& Registry() {
    // Created at the first call, so static initializers of other modules can register classes
    // whatever order they run in.
    static CRegistry* registry = new CRegistry;
    return *registry;
}

}  // namespace

void RegisterCreateObjectFunction(CreateObjectFunction create, const std::type_info& type,
                                  const CUnicodeString& name) {
    try {
        if (!create || name.IsEmpty())
            GenerateInternalError(0, u"RegisterCreateObjectFunction: no function or no name for",
                                  name, __FILE__, __LINE__);
        ModuleHandle module = GetModuleHandle(reinterpret_cast<const void*>(create));
        CRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        // Checked before byType is touched, so a name already taken leaves both maps as they were.
        if (registry.byName.count(name))
            GenerateInternalError(0, u"RegisterCreateObjectFunction: name registered twice:", name,
                                  __FILE__, __LINE__);
        // Tests and inserts in one step. A class registered again under a second name is refused
        // and keeps its first name.
        if (!registry.byType.try_emplace(std::type_index(type), name).second)
            GenerateInternalError(0, u"RegisterCreateObjectFunction: class registered twice:", name,
                                  __FILE__, __LINE__);
        registry.byName.emplace(name, CClassRecord{create, std::type_index(type), module});
    } catch (...) {
        // Unwinding has released the lock by now, so the warning is reported without it.
        ReportStaticPartError();
    }
}

void UnregisterCreateObjectFunction(const std::type_info& type) {
    try {
        CRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto it = registry.byType.find(std::type_index(type));
        if (it == registry.byType.end())
            GenerateInternalError(0, u"UnregisterCreateObjectFunction: class not registered:",
                                  CUnicodeString::FromUtf8(type.name()), __FILE__, __LINE__);
        // The name is stored in the byType entry, so that entry has to go last.
        registry.byName.erase(it->second);
        registry.byType.erase(it);
    } catch (...) {
        ReportStaticPartError();
    }
}

CPtr<IObject> DoCreateObject(const CUnicodeString& name) {
    CreateObjectFunction create = nullptr;
    ModuleHandle module = nullptr;
    {
        // Copies what is needed and lets go of the lock at the end of the block. The functions
        // called below may use the factory themselves, and the mutex is not recursive.
        CRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto it = registry.byName.find(name);
        if (it != registry.byName.end()) {
            create = it->second.create;
            module = it->second.module;
        }
    }
    if (!create) GenerateCheck(ERR_UNKNOWN_CLASS, name);
    // The answer is ignored: a class whose module is not registered is created without
    // initialisation. An exception from the initialisation function leaves here, before anything
    // is created.
    if (module) InitializeModule(module);
    CPtr<IObject> object = create();
    if (!object)
        GenerateInternalError(0, u"DoCreateObject: the creation function answered null for", name,
                              __FILE__, __LINE__);
    return object;
}

CUnicodeString GetObjectClassName(const IObject& object) {
    // IObject is polymorphic, so this is the type of the whole object, not of the reference. A
    // class derived from a registered one is not found unless it is registered too.
    const std::type_info& type = typeid(object);
    CRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.byType.find(std::type_index(type));
    if (it == registry.byType.end())
        GenerateInternalError(0, u"GetObjectClassName: class not registered:",
                              CUnicodeString::FromUtf8(type.name()), __FILE__, __LINE__);
    // The name is copied while the lock is still held, so a later unregistration cannot affect the
    // result.
    return it->second;
}

}  // namespace Mrw
