#include "lumen/VidOvide/results/RecVariant.h"

#include <string>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace {

TStructuralSetText g_structuralSetText = nullptr;

void AppendPair(std::string& s, const char* prefix, int a, int b) {
    s += prefix;
    s += std::to_string(a);
    s += ':';
    s += std::to_string(b);
}

void AppendValue(std::string& s, const char* prefix, int a) {
    s += prefix;
    s += std::to_string(a);
}

}  // namespace

void SetStructuralSetText(TStructuralSetText text) noexcept { g_structuralSetText = text; }

bool IsCloserByEstimates(const CRecVariant& a, const CRecVariant& b) noexcept {
    const uint32_t both = a.flags & b.flags;
    if (both & RVF_CEstimate) return a.CacheEstimate().distance < b.CacheEstimate().distance;
    if (both & RVF_OEstimate) return a.OmnifontEstimate().distance < b.OmnifontEstimate().distance;
    if (both & RVF_JEstimate) return a.j[2] < b.j[2];
    if (both & RVF_BigCEstimate) return a.ContourEstimate().distance < b.ContourEstimate().distance;
    if (both & RVF_REstimate) return a.RasterEstimate().distance < b.RasterEstimate().distance;
    return false;
}

bool CRecVariant::IsValid() const {
    if (!IsDefinedGrapheme(grapheme)) return false;
    if (f > 100 && f != 255) return false;
    if ((flags & RVF_CEstimate) && c[1] < 0) return false;
    if (flags & (RVF_CEstimate | RVF_MarkU55)) {
        if (cState & ~7u) return false;
        if ((cState & 3) == 3) return false;
        if (PackedValue() < 0 || PackedValue() > 3) return false;
    }
    if ((flags & RVF_OEstimate) && (o[0] < 0 || o[1] < 0)) return false;
    if ((flags & RVF_REstimate) && (r[0] < 0 || r[1] < 0)) return false;
    if ((flags & RVF_BigCEstimate) && (C[0] < 0 || C[1] < 0)) return false;
    if ((flags & RVF_PEstimate) && (p[0] < 0 || p[1] < -1)) return false;
    if ((flags & RVF_JEstimate) && (j[1] < 0 || j[2] < 0)) return false;
    if ((flags & RVF_Structural) && StructuralKind() == 3) return false;
    return true;
}

void CRecVariant::MergeFrom(const CRecVariant& source) {
    if ((flags & RVF_JEstimate) != (source.flags & RVF_JEstimate)) MRW_INTERNAL_ERROR();
    MergeEstimatesFrom(source);
}

void CRecVariant::MergeEstimatesFrom(const CRecVariant& s) {
    if (weight < s.weight || grapheme != s.grapheme) MRW_INTERNAL_ERROR();
    if (Marks() != s.Marks()) return;
    if (!(flags & (RVF_OEstimate | RVF_PEstimate | RVF_MarkM)) && (s.flags & RVF_OEstimate)) {
        for (int i = 0; i < 3; ++i) o[i] = s.o[i];
        flags |= RVF_OEstimate;
    }
    if ((s.flags & RVF_FValue) &&
        (!(flags & RVF_FValue) || f == 255 || (!(flags & RVF_REstimate) && (s.flags & RVF_REstimate)))) {
        f = s.f;
        flags |= RVF_FValue;
    }
    if (!(flags & (RVF_REstimate | RVF_MarkM)) && (s.flags & RVF_REstimate)) {
        for (int i = 0; i < 3; ++i) r[i] = s.r[i];
        flags |= RVF_REstimate;
    }
    if (!(flags & (RVF_BigCEstimate | RVF_MarkM)) && (s.flags & RVF_BigCEstimate)) {
        for (int i = 0; i < 3; ++i) C[i] = s.C[i];
        flags |= RVF_BigCEstimate;
    }
    if (!(flags & RVF_MarkA) && (s.flags & RVF_MarkA) && weight - 5 <= s.weight) flags |= RVF_MarkA;
    if (!(flags & RVF_Structural) && (s.flags & RVF_Structural)) {
        constexpr uint32_t kAnswerBits = 0x1F8;  // bits 3..8
        flags |= RVF_Structural;
        packed = (packed & ~kAnswerBits) | (s.packed & kAnswerBits);
    }
}

Mrw::CUnicodeString CRecVariant::ShortText() const {
    std::string s;
    if (flags & RVF_Minus) s += '-';
    if (flags & RVF_Plus) s += '+';
    if (flags & RVF_CEstimate) AppendValue(s, ",c#", cNumber);
    if (flags & RVF_JEstimate) AppendValue(s, ",j", j[2]);
    if (flags & RVF_OEstimate) AppendValue(s, ",o", o[2]);
    if (flags & RVF_REstimate) AppendValue(s, ",r", r[2]);
    if (flags & RVF_BigCEstimate) AppendValue(s, ",C", C[2]);
    if (flags & RVF_PEstimate) AppendValue(s, ",p", p[1]);
    if (!s.empty()) {
        // The first separator becomes the slash, so that marks stay in front of it.
        size_t comma = s.find(',');
        if (comma != std::string::npos)
            s[comma] = '/';
        else
            s.insert(s.begin(), '/');
    }
    return Mrw::CUnicodeString::FromUtf8(s);
}

Mrw::CUnicodeString CRecVariant::LongText() const {
    std::string s = "(" + std::to_string(weight);
    if (flags & RVF_CEstimate) AppendPair(s, ", c", c[0], c[1]);
    if (flags & RVF_JEstimate) AppendPair(s, ", j", j[0], j[1]);
    if (flags & RVF_OEstimate) AppendPair(s, ", o", o[0], o[1]);
    if (flags & RVF_REstimate) AppendPair(s, ", r", r[0], r[1]);
    if (flags & RVF_BigCEstimate) AppendPair(s, ", C", C[0], C[1]);
    Mrw::CUnicodeString text = Mrw::CUnicodeString::FromUtf8(s);
    s.clear();
    if (flags & RVF_Structural) {
        static const char* const kAnswers[] = {"-", "?", "+"};
        uint32_t kind = StructuralKind();
        if (kind == 3) MRW_INTERNAL_ERROR();
        text += u", s";
        text += Mrw::CUnicodeString::FromUtf8(kAnswers[kind]);
        uint32_t selector = StructuralSelector();
        bool open = (selector & 8) != 0;
        Mrw::CUnicodeString set;
        if ((selector & 7) && g_structuralSetText) set = g_structuralSetText(selector & 7);
        if (set.Length() > 0 || open) {
            text += u'{';
            text += set;
            if (open) text += set.Length() > 0 ? u" ..." : u"...";
            text += u'}';
        }
    }
    if (flags & RVF_PEstimate) AppendValue(s, ", p", p[0]);
    if (flags & RVF_FValue) s += f == 255 ? std::string(", f?") : ", f" + std::to_string(f);
    if (flags & RVF_MarkT55) s += ", t55";
    if (flags & RVF_MarkU55) s += ", u55";
    if (flags & RVF_MarkI) s += ", i";
    if (flags & RVF_MarkM) s += ", m";
    if (flags & RVF_MarkA) s += ", a";
    s += ')';
    text += Mrw::CUnicodeString::FromUtf8(s);
    return text;
}

Mrw::CUnicodeString CRecVariant::ToText() const {
    if (!IsValid()) MRW_INTERNAL_ERROR();
    return GetGraphemeName(grapheme) + ShortText() + LongText();
}
