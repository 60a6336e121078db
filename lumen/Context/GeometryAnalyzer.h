// The geometry analyzer: how well the characters a word's reading gives its letters agree with
// the measured vertical extent of the fragments they stand on. Each letter takes the
// best-fitting of the geometry descriptions of its characters, and the misfit becomes a penalty
// in units of the line's small-letter height; between neighbouring fragments the differences of
// their measured edges must agree with the differences of their descriptions. A larger penalty
// is a worse reading.
//
// A plain value for one evaluation, owning nothing; it needs the geometry caches ready (a
// session's set-up makes them). One thread uses it.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/results/TranslationGeometries.h"

namespace LineFrag {
class CContextVariant;
}

namespace Context {

struct SGeometryMeasures;

// The analyzer's own descriptions (top, second top, bottom, second bottom).
const CTranslationGeometry& DescAny();                   // E0 E0 E8 E8
const CTranslationGeometry& DescSmallDescender();        // E1 E0 E10 E9
const CTranslationGeometry& DescSecondSmallDescender();  // E0 E1 E10 E9
const CTranslationGeometry& DescTrademark();             // trademark top, E0 E9 E8
const CTranslationGeometry& DescHighTop();               // E7 E0 E9 E8
const CTranslationGeometry& DescSmallDigit();            // E1 E0 E9 E8
const CTranslationGeometry& DescSmallMark();             // the same values, a description of its own

class CGeometryAnalyzer {
public:
    // scale: the line's small-letter height in pixels, above 0 (internal error otherwise);
    // patternFlags: the recognition's pattern subtype flags. The variant outlives the analyzer.
    CGeometryAnalyzer(const LineFrag::CContextVariant& variant, int scale, uint32_t patternFlags);

    // The sum of the letter penalties over every letter (also several on one arc); a marked
    // arc read as lowercase letters costs 10.
    int VariantPenalty() const;
    // The penalty of letter i read as the single character c.
    int LetterPenalty(char16_t c, int i) const;
    // The agreement of all neighbouring fragments (runs of letters on one arc) of the reading;
    // 0 with fewer than two fragments.
    int VariantPairPenalty() const;
    // The agreement of letter i read as c with the fragments before and after it.
    int LetterNeighbourPenalty(char16_t c, int i) const;

    // The descriptions of letter i read as the characters of text (zero-terminated), each once:
    // none unless its arc is measured and not marked, and none for an unknown reading away from
    // the core's edges.
    CGeometryList CollectDescriptions(int i, const char16_t* text, bool atEdge) const;
    // The descriptions that grapheme g read as c takes instead of (answers true) or besides the
    // translation table's, for a fragment measured as m.
    bool AddSpecialDescriptions(const SGeometryMeasures& m, CGeometryList& list, int g, char16_t c) const;

private:
    int LetterGeometryPenalty(int i, const CGeometryList& list) const;
    int PairPenalty(int a, const CGeometryList& listA, int b, const CGeometryList& listB) const;
    int VerticalClass(int i) const;
    int Grapheme(int i) const;
    bool IsMarked(int i) const;

    const LineFrag::CContextVariant& m_variant;
    int m_scale;
    uint32_t m_patternFlags;
};

}  // namespace Context
