// The words the host forbids: its prohibiting dictionaries as the analyzer checks readings
// against them. Expression dictionaries become one machine that accepts what any of their
// expressions accepts; user dictionaries become dictionary descriptions named "Prohibiting"
// for dictionary requests. Every prohibiting dictionary applies.
//
// Built once per analyzer at the end of its initialization, on its thread.
#pragma once

#include <vector>

#include "lumen/Context/MorphologyDictionaryDescription.h"
#include "modules/Machines.h"
#include "platform/Marrow/Object.h"

class ITextLanguage;

namespace Context {

struct CProhibitingExpressions {
    // Null without expression dictionaries.
    Mrw::CPtr<IMachine> prohibitedPattern;
    // One for each user dictionary, in order.
    std::vector<Mrw::CPtr<CMorphologyDictionaryDescription>> prohibitingDictionaries;
};

// Clears result, then fills it from the prohibiting dictionaries of text (null: none).
// Expressions are compiled by the companion's "RegExpCompiler" (creation and compilation errors
// propagate; an object of another interface is an internal error). A user dictionary's
// description takes the union of the passover characters of every recognition language of
// text (the set the engine may skip in a word); the engine's errors propagate. A description
// of another kind is not read.
void BuildProhibitingExpressions(CProhibitingExpressions& result, const ITextLanguage* text);

}  // namespace Context
