// One recognition variant: a grapheme with its overall weight and the estimates of the
// classifiers that contributed, the merge of two variants of one grapheme, the validity rules
// and the text forms printed for logs and for the structural-program debugger.
#pragma once

#include <cstdint>

#include "platform/Marrow/UnicodeString.h"

// Flag bits of a variant.
enum : uint32_t {
    RVF_CEstimate = 1u << 0,    // c pair, c state and c number
    RVF_OEstimate = 1u << 1,    // o triple (omnifont)
    RVF_REstimate = 1u << 2,    // r triple (raster)
    RVF_BigCEstimate = 1u << 3, // C triple
    RVF_Structural = 1u << 4,   // structural answer in the packed word
    RVF_PEstimate = 1u << 5,    // p pair
    RVF_FValue = 1u << 6,       // f
    RVF_MarkU55 = 1u << 7,
    RVF_MarkT55 = 1u << 8,
    RVF_MarkI = 1u << 9,
    RVF_MarkM = 1u << 10,       // a merge copies no o, r or C estimate into this variant
    RVF_MarkA = 1u << 11,
    RVF_Minus = 1u << 14,
    RVF_Plus = 1u << 15,
    RVF_JEstimate = 1u << 16,   // j triple
    RVF_Marks = RVF_Minus | RVF_Plus,
};

// Kinds of the structural answer (bits 3..4 of the packed word), the first-level decision's
// states: rejected, don't know, approved; 3 is invalid.
enum EStructuralAnswer : uint32_t { SA_Minus = 0, SA_Unknown = 1, SA_Plus = 2 };

// One classifier's estimate of a variant: its weight (0..55 on the classifiers' scale) and
// its distance (smaller is closer).
struct CClassifierEstimate {
    int weight = 0;
    int distance = 0;
};

struct CRecVariant {
    uint32_t flags = 0;
    int32_t grapheme = 0;  // must be defined
    int16_t weight = 0;
    uint8_t unused = 0;
    uint8_t f = 255;  // 0..100, 255 undefined
    int16_t c[2] = {};
    uint16_t cState = 0;
    int32_t cNumber = 0;
    int16_t o[3] = {};
    int16_t r[3] = {};
    int16_t C[3] = {};
    int16_t p[2] = {};
    int16_t j[3] = {};
    // Bits 0..2 a signed 3-bit value; 3..4 the structural answer kind; 5..8 the selector of the
    // answer's grapheme set (its bit 3: the set is open-ended).
    uint32_t packed = 0;
    uint32_t merged = 0;  // used only while a list is cleaned

    // What the estimate fields hold, read by name; meaningful while the estimate's flag is
    // set. The omnifont and raster triples are (weight, distance, pattern number), the contour
    // triple is (distance, weight) with its third value unused, and the cache pair is (weight,
    // distance). The j triple has no classifier of ours behind it.
    CClassifierEstimate CacheEstimate() const noexcept { return {c[0], c[1]}; }
    CClassifierEstimate OmnifontEstimate() const noexcept { return {o[0], o[1]}; }
    CClassifierEstimate RasterEstimate() const noexcept { return {r[0], r[1]}; }
    CClassifierEstimate ContourEstimate() const noexcept { return {C[1], C[0]}; }
    // The pattern that gave the omnifont or raster estimate: an identifier, not a measure.
    int OmnifontPattern() const noexcept { return o[2]; }
    int RasterPattern() const noexcept { return r[2]; }

    int PackedValue() const noexcept { return static_cast<int>(static_cast<int32_t>(packed << 29) >> 29); }
    uint32_t StructuralKind() const noexcept { return (packed >> 3) & 3; }
    uint32_t StructuralSelector() const noexcept { return (packed >> 5) & 15; }
    uint32_t Marks() const noexcept { return flags & RVF_Marks; }
    // Same grapheme and same minus and plus marks: one entry of a variant list.
    bool SameIdentity(const CRecVariant& other) const noexcept {
        return grapheme == other.grapheme && Marks() == other.Marks();
    }

    bool IsValid() const;
    // Merges a variant of the same grapheme into this one. A source of greater weight, another
    // grapheme or another j-estimate bit is an internal error; nothing is merged unless both
    // have the same minus and plus marks.
    void MergeFrom(const CRecVariant& source);
    // The merge of list operations, whose identity ignores the j-estimate bit: the checks of
    // MergeFrom without that one; the j fields are never merged.
    void MergeEstimatesFrom(const CRecVariant& source);

    // "/..." with the marks and the short values, or empty.
    Mrw::CUnicodeString ShortText() const;
    // "(weight, ...)" with every present estimate and mark.
    Mrw::CUnicodeString LongText() const;
    // The grapheme's name, the short form and the long form. An invalid variant is an internal
    // error.
    Mrw::CUnicodeString ToText() const;
};

// Whether a is the closer of two variants of equal weight: the first estimate both carry, in
// the order cache, omnifont, j, contour, raster, decides, the smaller distance winning (the j
// triple by its third value). Equal distances, or no estimate in common, decide nothing.
bool IsCloserByEstimates(const CRecVariant& a, const CRecVariant& b) noexcept;

// The text form of the grapheme set that a structural answer's selector stands for (the low
// three bits of the selector); the structural-program support installs it. Without one, the
// set text is empty. Set during start-up only.
using TStructuralSetText = Mrw::CUnicodeString (*)(uint32_t selector);
void SetStructuralSetText(TStructuralSetText text) noexcept;
