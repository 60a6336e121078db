// The structural program error and its key function.
#include "lumen/engine/InterpreterError.h"

namespace {

// The stand-in for a reported error that could not be held itself: its text.
class CReportedText final : public Mrw::CException {
public:
    explicit CReportedText(const Mrw::CUnicodeString& text) : m_text(text) {}
    Mrw::CUnicodeString GetMessageText() const override { return m_text; }

private:
    Mrw::CUnicodeString m_text;
};

}  // namespace

CInterpreterError::CInterpreterError(const Mrw::CUnicodeString& text) : m_text(text) {}

CInterpreterError::CInterpreterError(std::exception_ptr reported, Mrw::CPtr<Mrw::IObject> module,
                                     int32_t sourcePosition, const Mrw::CUnicodeString& locationText)
    : m_module(std::move(module)), m_sourcePosition(sourcePosition), m_locationText(locationText) {
    Adopt(std::move(reported));
}

CInterpreterError::CInterpreterError(std::exception_ptr reported, Mrw::CPtr<Mrw::IObject> module)
    : m_module(std::move(module)) {
    Adopt(std::move(reported));
}

CInterpreterError::~CInterpreterError() = default;

void CInterpreterError::Adopt(std::exception_ptr reported) {
    // Only an error of the object library can be wrapped.
    try {
        if (reported) std::rethrow_exception(reported);
    } catch (const Mrw::CException& e) {
        m_reported = std::move(reported);
        m_reportedError = &e;
        return;
    } catch (...) {
    }
    MRW_INTERNAL_ERROR();
}

std::exception_ptr CInterpreterError::Own(const Mrw::CException& error) {
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const Mrw::CException& e) {
            if (&e == &error) return current;
        } catch (...) {
        }
    }
    return std::make_exception_ptr(CReportedText(error.GetMessageText()));
}

Mrw::CUnicodeString CInterpreterError::GetMessageText() const {
    return m_reportedError ? m_reportedError->GetMessageText() : m_text;
}

void CInterpreterError::SetPatternKey(int32_t firstGrapheme, int32_t firstVariant,
                                      int32_t secondGrapheme, int32_t secondVariant) noexcept {
    m_key[0] = {firstGrapheme, firstVariant};
    m_key[1] = {secondGrapheme, secondVariant};
}
