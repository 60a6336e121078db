// Builders of the constants in the grapheme vocabulary and of language-id sets.
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"

namespace Lumen {

void AddGraphemeKinds(TConstantBuilders&) {}

}  // namespace Lumen
