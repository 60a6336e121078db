// The module's message and error identifiers and their texts.
#include "lumen/engine/MessageIds.h"

#include "lumen/engine/StartupTable.h"

#define LUMEN_MESSAGE(id, params, text) constinit CStaticObject<Mrw::CMessage> id;
#define LUMEN_ERROR(id, params, text) constinit CStaticObject<Mrw::CError> id;
#include "lumen/engine/MessageIds.def"
#undef LUMEN_MESSAGE
#undef LUMEN_ERROR

void BuildMessageIds() {
#define LUMEN_MESSAGE(id, params, text)                 \
    id.Construct(u"" #id, params);                      \
    Mrw::RegisterMessageText(u"" #id, text);
#define LUMEN_ERROR LUMEN_MESSAGE
#include "lumen/engine/MessageIds.def"
#undef LUMEN_MESSAGE
#undef LUMEN_ERROR
}

void DestroyMessageIds() noexcept {
#define LUMEN_MESSAGE(id, params, text) id.Destroy();
#define LUMEN_ERROR LUMEN_MESSAGE
#include "lumen/engine/MessageIds.def"
#undef LUMEN_MESSAGE
#undef LUMEN_ERROR
}

LUMEN_STARTUP_STEP(kMessageIdsStep, EStartupRank::MessageIds, 1, "message identifiers",
                   BuildMessageIds, DestroyMessageIds);
