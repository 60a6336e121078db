// The error of a structural program at run time ("Division by zero.", "Point is undefined.",
// ...): the program stops and the text reaches whoever runs it. An error that the program's
// tracer reported, or that a differential pattern caught from its program, travels wrapped:
// the reported error itself (its message passed on unchanged), the program's module, the
// position and the locating text the module gave for the failing state, and the key of the
// pattern whose program failed.
//
// Thrown by value and caught by reference. Default visibility and the out-of-line destructor
// (InterpreterError.cpp) keep one type record for every shared library of the module, so a
// catch by type works between them. Copies share the reported error.
#pragma once

#include <cstdint>
#include <exception>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"

class __attribute__((visibility("default"))) CInterpreterError : public Mrw::CException {
public:
    // A pattern identifier: grapheme and variant; (0, -1) is the empty one.
    struct SPatternId {
        int32_t grapheme = 0;
        int32_t variant = -1;
        friend bool operator==(const SPatternId&, const SPatternId&) = default;
    };

    // An error raised by the program's own checks, with no module.
    explicit CInterpreterError(const Mrw::CUnicodeString& text);
    // The error the tracer was told of, with the failing program's module (one more
    // reference), the module's position for the failing state and its locating text.
    CInterpreterError(std::exception_ptr reported, Mrw::CPtr<Mrw::IObject> module,
                      int32_t sourcePosition, const Mrw::CUnicodeString& locationText);
    // An error caught from a program, with the module that ran it (may be null): position 0,
    // no locating text.
    CInterpreterError(std::exception_ptr reported, Mrw::CPtr<Mrw::IObject> module);
    CInterpreterError(const CInterpreterError&) = default;
    CInterpreterError& operator=(const CInterpreterError&) = default;
    ~CInterpreterError() override;

    // Ownership of an error given by reference: the exception being handled when it is that
    // very object (so it keeps its type), else a copy of its message text.
    static std::exception_ptr Own(const Mrw::CException& error);

    // The reported error's text, unchanged; the own text for an error of the first form.
    Mrw::CUnicodeString GetMessageText() const override;
    // Null for an error of the first form.
    const Mrw::CException* GetReportedError() const noexcept { return m_reportedError; }
    // Null when the error was made without one.
    const Mrw::CPtr<Mrw::IObject>& GetModule() const noexcept { return m_module; }
    int32_t GetSourcePosition() const noexcept { return m_sourcePosition; }
    const Mrw::CUnicodeString& GetLocationText() const noexcept { return m_locationText; }

    // The key of the differential pattern whose program failed; both halves empty until set.
    void SetPatternKey(int32_t firstGrapheme, int32_t firstVariant, int32_t secondGrapheme,
                       int32_t secondVariant) noexcept;
    const SPatternId& GetFirstPatternId() const noexcept { return m_key[0]; }
    const SPatternId& GetSecondPatternId() const noexcept { return m_key[1]; }
    // Open fields for the readers of errors: (0, -1) and 0 when made, never changed here.
    const SPatternId& GetPatternId() const noexcept { return m_patternId; }
    int32_t GetTag() const noexcept { return m_tag; }

private:
    void Adopt(std::exception_ptr reported);

    Mrw::CUnicodeString m_text;
    std::exception_ptr m_reported;
    const Mrw::CException* m_reportedError = nullptr;  // the object m_reported holds
    Mrw::CPtr<Mrw::IObject> m_module;
    int32_t m_sourcePosition = 0;
    Mrw::CUnicodeString m_locationText;
    SPatternId m_key[2];
    SPatternId m_patternId;
    int32_t m_tag = 0;
};
