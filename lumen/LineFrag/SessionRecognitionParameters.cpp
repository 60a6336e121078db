#include "lumen/LineFrag/SessionRecognitionParameters.h"

#include "lumen/page/Line.h"
#include "lumen/public/Session.h"

namespace LineFrag {
namespace {

const SSessionRecognitionParameters* g_override = nullptr;

}  // namespace

SSessionRecognitionParameters CurrentSessionRecognitionParameters()
{
    if (g_override != nullptr) return *g_override;
    SSessionRecognitionParameters p;
    CRecognizerSession* session = CRecognizerSession::Current();
    const IRecognizerParams* params = session != nullptr ? session->GetCurrentParams() : nullptr;
    if (params == nullptr) return p;
    p.options = params->GetFlags();
    p.alphabet = CLine::CurrentAlphabet();
    p.baseLineSet = p.alphabet;
    return p;
}

void OverrideSessionRecognitionParameters(const SSessionRecognitionParameters* parameters) noexcept
{
    g_override = parameters;
}

}  // namespace LineFrag
