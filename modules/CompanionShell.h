// What every companion module shell does: on load it registers its factory names, on unload
// it withdraws them. The objects created by those names are placeholders until the module is
// filled in.
#pragma once

#include <cstddef>

#include "platform/Marrow/Object.h"

class CCompanionShell {
public:
    CCompanionShell(const char16_t* const* names, size_t count);
    ~CCompanionShell();
    CCompanionShell(const CCompanionShell&) = delete;
    CCompanionShell& operator=(const CCompanionShell&) = delete;

private:
    const char16_t* const* m_names;
    size_t m_count;
};

// The object every name of a shell creates for now.
class CCompanionPlaceholder : public Mrw::IObject {};

inline CCompanionShell::CCompanionShell(const char16_t* const* names, size_t count)
    : m_names(names), m_count(count) {}

inline CCompanionShell::~CCompanionShell() {}
