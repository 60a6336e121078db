// Hand-built letters for the experts of the image-level comparator, and a comparator whose
// word, fragment and structural answers the test states.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lumen/Context/FragmentComparatorFixture_test.h"
#include "lumen/Context/RasterExperts.h"

namespace RasterTest {

using Context::Raster::SRasterLetter;
using FragcompTest::G;

// A letter of grapheme name reading text on a fragment w x h whose left edge is at x.
inline SRasterLetter L(const char* name, const char16_t* text, int32_t w = 10, int32_t h = 10, int32_t x = 0)
{
    SRasterLetter l;
    l.grapheme = G(name);
    l.variantGrapheme = l.grapheme;
    l.bestGrapheme = l.grapheme;
    l.text = text;
    l.left = x;
    l.right = x + w;
    l.top = 0;
    l.bottom = h;
    return l;
}

// Each letter on a fragment of its own, laid out from left to right.
inline std::vector<SRasterLetter> Spread(std::vector<SRasterLetter> letters)
{
    int32_t x = 0;
    for (size_t i = 0; i < letters.size(); ++i) {
        const int32_t w = letters[i].Width();
        letters[i].left = x;
        letters[i].right = x + w;
        letters[i].fragment = reinterpret_cast<const void*>(uintptr_t(0x100 + 16 * i));
        x += w + 2;
    }
    return letters;
}

class CFakeRasterComparator : public Context::CRasterFragmentComparator {
public:
    CFakeRasterComparator() : CRasterFragmentComparator(nullptr) {}

    void AttachWith(const Context::SFragmentFacts& f, const Context::SRasterWordFacts& w)
    {
        facts = f;
        word = w;
        Attach(reinterpret_cast<const CContextFragment*>(this), nullptr);
    }

    Context::SFragmentFacts facts;
    Context::SRasterWordFacts word;
    std::map<const CImageRecognizer*, Context::SRasterArcFacts> arcs;
    bool equivalentSticks = false;
    bool lindiv = true;
    bool structuralOff = false;
    // The structural runner: the pattern pairs it was asked and its answer (none: no pattern).
    std::vector<std::pair<int32_t, int32_t>> asked;
    std::optional<int32_t> answer;
    const ILanguageContext* language = nullptr;

protected:
    uint32_t CurrentParamsFlags() const override { return 0; }
    Context::SFragmentFacts ReadFragment(const CContextFragment&) const override { return facts; }
    Context::SRasterWordFacts ReadRasterWord(const CContextFragment&) const override { return word; }
    Context::SRasterArcFacts ReadRasterArc(const CImageRecognizer* arc) const override
    {
        auto it = arcs.find(arc);
        return it != arcs.end() ? it->second : Context::SRasterArcFacts{};
    }
    Context::SRasterVariantFacts ReadRecVariant(const CImageRecognizer*, int) const override { return {}; }
    bool UseEquivalentSticks() const override { return equivalentSticks; }
    bool UseStructLindivDiffPatterns() const override { return lindiv; }
    bool StructuralRulesOff() const override { return structuralOff; }
    std::optional<int32_t> RunDivisionPattern(const Context::SDivisionRequest&, int32_t first,
                                              int32_t second) const override
    {
        const_cast<CFakeRasterComparator*>(this)->asked.emplace_back(first, second);
        return answer;
    }
    const ILanguageContext* LanguageContextOf(const LineFrag::CContextVariant&) const override { return language; }
};

}  // namespace RasterTest
