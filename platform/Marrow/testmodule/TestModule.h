// The interface of the object that the loadable test modules make creatable.
#pragma once

#include "platform/Marrow/Object.h"

class ITestModuleObject : public virtual Mrw::IObject {
public:
    // 42 for the object of the good module.
    virtual int Answer() const = 0;
};
