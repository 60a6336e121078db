// The module's message and error identifiers, built by the start-up table with the number of
// parameters each text takes; their texts are registered with the message table then.
#pragma once

#include "lumen/engine/StaticObject.h"
#include "platform/Marrow/Exception.h"

#define LUMEN_MESSAGE(id, params, text) extern CStaticObject<Mrw::CMessage> id;
#define LUMEN_ERROR(id, params, text) extern CStaticObject<Mrw::CError> id;
#include "lumen/engine/MessageIds.def"
#undef LUMEN_MESSAGE
#undef LUMEN_ERROR

// Start-up step: builds every identifier and registers its text. The exit step destroys them.
void BuildMessageIds();
void DestroyMessageIds() noexcept;
