// The error of a structural program at run time ("Division by zero.", "Point is undefined.",
// ...): the program stops and the text reaches whoever runs it.
//
// Thrown by value and caught by reference. Default visibility and the out-of-line destructor
// (InterpreterError.cpp) keep one type record for every shared library of the module, so a
// catch by type works between them.
#pragma once

#include <cstdint>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"

class __attribute__((visibility("default"))) CInterpreterError : public Mrw::CException {
public:
    explicit CInterpreterError(const Mrw::CUnicodeString& text) : m_text(text) {}
    // An error of a running program: the program assembly it belongs to (one more reference)
    // and where in the assembly's source text its current instruction starts.
    CInterpreterError(const Mrw::CUnicodeString& text, Mrw::CPtr<Mrw::IObject> assembly,
                      int32_t sourcePosition)
        : m_text(text), m_assembly(std::move(assembly)), m_sourcePosition(sourcePosition) {}
    ~CInterpreterError() override;

    Mrw::CUnicodeString GetMessageText() const override { return m_text; }
    // Null, and -1, for an error made without a running program.
    const Mrw::CPtr<Mrw::IObject>& GetAssembly() const noexcept { return m_assembly; }
    int32_t GetSourcePosition() const noexcept { return m_sourcePosition; }

private:
    Mrw::CUnicodeString m_text;
    Mrw::CPtr<Mrw::IObject> m_assembly;
    int32_t m_sourcePosition = -1;
};
