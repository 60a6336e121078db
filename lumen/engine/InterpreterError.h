// The error of a structural program at run time ("Division by zero.", "Point is undefined.",
// ...): the program stops and the text reaches whoever runs it.
//
// Thrown by value and caught by reference. Default visibility and the out-of-line destructor
// (InterpreterError.cpp) keep one type record for every shared library of the module, so a
// catch by type works between them.
#pragma once

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/UnicodeString.h"

class __attribute__((visibility("default"))) CInterpreterError : public Mrw::CException {
public:
    explicit CInterpreterError(const Mrw::CUnicodeString& text) : m_text(text) {}
    ~CInterpreterError() override;

    Mrw::CUnicodeString GetMessageText() const override { return m_text; }

private:
    Mrw::CUnicodeString m_text;
};
