// A live recognition for the line tests: a session whose current parameters carry the given
// flags and text type code and whose context gives the graphemes of the given characters.
// Test code only.
#pragma once

#include <cstdint>
#include <string>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/page/TestHost.h"
#include "lumen/public/RecognizerContext.h"
#include "lumen/public/Session.h"

namespace linetest {

class CLiveSession {
public:
    CLiveSession(uint32_t flags, int textType, const std::u16string& alphabet) {
        testhost::RegisterClasses();
        Mrw::CPtr<testhost::CParams> params(new testhost::CParams);
        params->flags = flags;
        params->textType = textType;
        const uint32_t handle = session.AttachParams(Mrw::CPtr<IRecognizerParams>(params.Get()));
        session.SelectParams(handle, 1);
        auto& context = dynamic_cast<CRecognizerContextStandIn&>(session.Pool().GetContext(handle));
        // The alphabet replaces the default context's every grapheme; none keeps it.
        if (!alphabet.empty()) context.Graphemes() = CContextGraphemeSet();
        for (char16_t c : alphabet) {
            const char16_t text[2] = {c, 0};
            context.Graphemes().Add(GetGraphemeByText(text));
        }
    }
    CLiveSession(const CLiveSession&) = delete;
    CLiveSession& operator=(const CLiveSession&) = delete;

    CRecognizerSession session;
};

}  // namespace linetest
