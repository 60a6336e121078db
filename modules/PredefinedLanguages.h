// The interface of the recognizer companion's "PredefinedLanguages" object. Making the object
// through the object factory is what prepares the companion's predefined languages; the
// module's set-up object makes it, checks that it has this interface and lets it go.
#pragma once

#include "platform/Marrow/Object.h"

class __attribute__((visibility("default"))) IPredefinedLanguages : public virtual Mrw::IObject {
public:
    ~IPredefinedLanguages() override = default;
};
