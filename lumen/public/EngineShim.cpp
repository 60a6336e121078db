// Stand-ins for the engine frame's services that this folder uses.
#include "lumen/public/EngineShim.h"

#include "platform/Marrow/Setup.h"

using Mrw::operator""_us;

namespace LumenPublicShim {

void SessionDoInitialization() {}
void SessionDoDeinitialization() {}

const Mrw::CError& ErrObjectProtectedAgainstVersion() {
    static const Mrw::CError error = [] {
        Mrw::RegisterMessageText(u"ERR_LU_OBJECT_PROTECTED_AGAINST_VERSION"_us,
                                 u"This object cannot be used with version %1 of the data."_us);
        return Mrw::CError(u"ERR_LU_OBJECT_PROTECTED_AGAINST_VERSION", 1);
    }();
    return error;
}

const Mrw::CMessage& MsgUserPatternConfirmSaveConverted() {
    static const Mrw::CMessage message = [] {
        Mrw::RegisterMessageText(
            u"MSG_LU_USER_PATTERN_CONFIRM_SAVE_CONVERTED"_us,
            u"The user patterns file %1 was converted. Save it in the new form?"_us);
        return Mrw::CMessage(u"MSG_LU_USER_PATTERN_CONFIRM_SAVE_CONVERTED", 1);
    }();
    return message;
}

}  // namespace LumenPublicShim


namespace LumenPublicShim {
bool DisableRecognizerTips() {
    static Mrw::CCacheSetup<bool> value(u"Lumen\\Control"_us, u"DisableRecognizerTips"_us, false);
    return value.Get();
}
}  // namespace LumenPublicShim

namespace LumenPublicShim {
bool MapTypewriterToNormal() {
    static Mrw::CCacheSetup<bool> value(u"Lumen\\Control"_us, u"MapTypewriterToNormal"_us, false);
    return value.Get();
}
}  // namespace LumenPublicShim
