#include "host/PatternEditing.h"

#include "host/HostError.h"
#include "host/HostParams.h"
#include "host/PageRecognition.h"
#include "lumen/public/ParamsPool.h"
#include "lumen/public/UserPattern.h"
#include "lumen/public/UserPatternCache.h"
#include "platform/Gantry/Gantry.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/File.h"
#include "platform/Marrow/FileSystem.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

SPatternEditingResult EditUserPatternsFile(const std::string& file) {
    CheckConfigurationFile();
    RegisterHostClasses();
    const Mrw::CUnicodeString name = Mrw::CUnicodeString::FromUtf8(file);
    Mrw::CPtr<Mrw::IObject> object = Mrw::DoCreateObject(u"UserPattern"_us);
    auto* patterns = dynamic_cast<IUserPattern*>(object.Get());
    auto* cache = dynamic_cast<IUserPatternCache*>(object.Get());
    if (patterns == nullptr || cache == nullptr) throw CHostError("the recognizer has no user pattern cache");
    // Read as the session reads it: others may read the file meanwhile, nobody writes it.
    if (Mrw::FileSystem::Exists(name)) {
        Mrw::CFile in(name, kCacheFileReadFlags);
        if (in.GetLength() > 0) {
            Mrw::CArchive archive(in, Mrw::CArchive::load, 4096);
            cache->Serialize(archive);
            archive.Close();
        }
    }
    SPatternEditingResult result;
    try {
        GANTRY::RequireWindowSystem();
    } catch (const Mrw::CErrorException& e) {
        result.end = EPatternEditing::noWindow;
        result.message = e.GetMessageText().ToUtf8();
        return result;
    }
    // The list takes the window layer's default font.
    if (!patterns->Edit(0, Mrw::CUnicodeString(), 0)) return result;
    Mrw::FileSystem::ReplaceFile(name, [cache](Mrw::CFile& out) {
        Mrw::CArchive archive(out, Mrw::CArchive::store, 4096);
        cache->Serialize(archive);
        archive.Close();
    });
    result.end = EPatternEditing::saved;
    return result;
}
