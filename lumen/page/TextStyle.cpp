// Text types and line styles.
#include "lumen/page/TextStyle.h"

#include "lumen/engine/ConfigValues.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

// Two tables indexed by text type code answer both functions: one yields the name, the other the
// base bits to which the style word adds its flags. A code that a table cannot serve ends in an
// internal error, not in a default value.
constexpr int kTypeCount = 11;
constexpr const char16_t* kNames[kTypeCount] = {
    u"Normal", u"Typewriter", u"Matrix", u"Index", u"Handprinted", u"OCR-A",
    u"OCR-B",  u"E-13B",      u"CMC-7",  nullptr,  u"Gothic"};
// -1: the text type has no line style.
constexpr int64_t kStyleBits[kTypeCount] = {
    0, LS_TYPEWRITER, LS_MATRIX, LS_INDEX, -1, LS_OCR_A, LS_OCR_B, LS_E13B, LS_CMC7, -1, LS_GOTHIC};

}  // namespace

Mrw::CUnicodeString GetTextTypeName(int code) {
    // The range tests come first because the same code then indexes the table.
    if (code < 0 || code >= kTypeCount || kNames[code] == nullptr)
        Mrw::GenerateInternalError(0, u"GetTextTypeName: no name for text type", {}, "Lumen/texstyle",
                                   __LINE__, code);
    return Mrw::CUnicodeString(kNames[code]);
}

uint32_t GetLineStyle(const IRecognizerParams* params, int styleKind, bool blockFlag) {
    if (params == nullptr) Mrw::GenerateInternalError("Lumen/texstyle", __LINE__);
    const int code = params->GetTextTypeCode();
    if (code < 0 || code >= kTypeCount || kStyleBits[code] < 0)
        Mrw::GenerateInternalError(0, u"GetLineStyle: text type without a line style", {},
                                   "Lumen/texstyle", __LINE__, code);
    uint32_t style = static_cast<uint32_t>(kStyleBits[code]);
    // Assignment, not OR, drops the text type's bits, while the kind and flag bits added below
    // survive. The table check has already run, so a code without a style fails even with this
    // setting on.
    if (setupForceFaxTextStyle->Get()) style = LS_FAX;
    switch (styleKind) {
    case 1: break;
    case 2: style |= LS_STYLE_KIND_2; break;
    case 3: style |= LS_STYLE_KIND_3; break;
    case 4: style |= LS_STYLE_KIND_4; break;
    default:
        Mrw::GenerateInternalError(0, u"GetLineStyle: style kind outside 1..4", {}, "Lumen/texstyle",
                                   __LINE__, styleKind);
    }
    if (params->GetStyleValue() >= 10) style |= LS_STYLE_VALUE;
    if (blockFlag) style |= LS_BLOCK_FLAG;
    return style;
}

}  // namespace Lumen
