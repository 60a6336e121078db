// The table of constant builders by kind.
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"

namespace Lumen {

const TConstantBuilders& ConstantBuilders() {
    static const TConstantBuilders builders = [] {
        TConstantBuilders b;
        AddCharacterKinds(b);
        AddGraphemeKinds(b);
        return b;
    }();
    return builders;
}

}  // namespace Lumen
