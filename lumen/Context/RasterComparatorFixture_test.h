// An image-level comparator whose word, fragment, recognition-variant and session facts the test
// states, over the fragment comparator's fixture (hand-built readings, models, tables).
#pragma once

#include <map>
#include <optional>
#include <utility>

#include "lumen/Context/FragmentComparatorFixture_test.h"
#include "lumen/Context/RasterFragmentComparator.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"

namespace RasterTest {

using namespace FragcompTest;
using Context::CRasterFragmentComparator;
using Context::SDivisionRequest;
using Context::SRasterArcFacts;
using Context::SRasterVariantFacts;
using Context::SRasterWordFacts;

// Answers the base class's questions from plain members: a test sets the members and then runs a
// rule. A key missing from one of the maps reads as default-made facts, as 0 or as no pattern.
class CRasterTestComparator : public CRasterFragmentComparator {
public:
    explicit CRasterTestComparator(const COwner* owner) : CRasterFragmentComparator(owner) {}

    // Attaches a stand-in word with these facts.
    void AttachWith(const SFragmentFacts& f = {}, const SRasterWordFacts& w = {}, uint32_t params = 0)
    {
        // The facts are in place before Attach, since the overrides answer from them. A call
        // without arguments resets fragment, word and parameter facts but leaves arcs and
        // recVariants as they were.
        facts = f;
        word = w;
        paramsFlags = params;
        // The object's own address stands in for a fragment. ReadFragment and ReadRasterWord
        // ignore their argument, and an override added here must not read through it either.
        Attach(reinterpret_cast<const CContextFragment*>(this), nullptr);
    }
    // Begins or ends a ranking as the comparator's own rankings do.
    void RankByHand(bool begins) noexcept { Ranking(begins); }

    // The summary of fragment token id (see FragcompTest::Arc).
    SRasterArcFacts& ArcAt(int id) { return arcs[Arc(id)]; }
    // Recognition variant index of fragment token id.
    SRasterVariantFacts& VariantAt(int id, int index = 0) { return recVariants[{Arc(id), index}]; }

    SFragmentFacts facts;
    SRasterWordFacts word;
    uint32_t paramsFlags = 0;
    // ArcAt makes an entry on first use, and references to it stay valid while more are added.
    std::map<const CImageRecognizer*, SRasterArcFacts> arcs;
    std::map<std::pair<const CImageRecognizer*, int>, SRasterVariantFacts> recVariants;
    // Index 0 also decides HasUserPatternCache; a set at index 1 alone leaves that false.
    const CGraphemeSet* caches[2] = {nullptr, nullptr};
    bool structuralOff = false;
    // SuspiciousMergeCompare gives 0 until a test clears dontUseSuspiciousMerge.
    bool dontUseSuspiciousMerge = true, useLindiv = true, useApprovedSubstitution = true, useEquivalentSticks = false;
    int32_t substitutionBonus = 0;
    // Geometry estimates by the first letter's text; absent: 0.
    std::map<std::u16string, int32_t> globalGeometry, localGeometry;
    // Counts calls of GlobalGeometryEstimate, not of the local one; mutable because the override
    // is const.
    mutable int geometryAsked = 0;
    std::map<std::pair<int, int>, int32_t> cutScores;  // by (start, end)
    int abbreviations = 0;
    // The structural program's answer for a pattern pair; absent: no pattern.
    std::map<std::pair<int32_t, int32_t>, int32_t> divisionPatterns;

protected:
    uint32_t CurrentParamsFlags() const override { return paramsFlags; }
    // The position comes from the pointer's value, without reading through it: 0x1030 gives 0x30 /
    // 16 * 10 = 30. ArcEnd is then 40, where the arc at 0x1040 starts.
    int ArcStart(const CImageRecognizer* arc) const override { return int((uintptr_t(arc) - 0x1000) / 16) * 10; }
    int ArcEnd(const CImageRecognizer* arc) const override { return ArcStart(arc) + 10; }
    SFragmentFacts ReadFragment(const CContextFragment&) const override { return facts; }
    SArcFacts ReadArc(const CImageRecognizer* arc) const override
    {
        // Built from the raster facts, so one ArcAt entry feeds both views of a fragment and they
        // cannot disagree.
        const SRasterArcFacts f = ReadRasterArc(arc);
        SArcFacts a;
        a.left = f.left;
        a.top = f.top;
        a.right = f.right;
        a.bottom = f.bottom;
        a.grapheme = f.bestGrapheme;
        return a;
    }
    SLetterVariantFacts ReadLetterVariant(const CContextVariant::SLetter& letter) const override
    {
        const SRasterVariantFacts v = ReadRecVariant(letter.Arc, letter.VariantIndex);
        SLetterVariantFacts f;
        f.flags = v.flags;
        f.weight = v.weight;
        return f;
    }
    bool HasUserPatternCache() const override { return caches[0] != nullptr; }
    Context::SCachePatternFacts FindCachePattern(const CContextVariant::SLetter&) const override { return {}; }

    SRasterWordFacts ReadRasterWord(const CContextFragment&) const override { return word; }
    SRasterArcFacts ReadRasterArc(const CImageRecognizer* arc) const override
    {
        auto it = arcs.find(arc);
        return it != arcs.end() ? it->second : SRasterArcFacts{};
    }
    SRasterVariantFacts ReadRecVariant(const CImageRecognizer* arc, int index) const override
    {
        auto it = recVariants.find({arc, index});
        return it != recVariants.end() ? it->second : SRasterVariantFacts{};
    }
    const CGraphemeSet* UserCacheGraphemes(int which) const override { return caches[which & 1]; }
    bool StructuralRulesOff() const override { return structuralOff; }
    bool DontUseSuspiciousMergeCompare() const override { return dontUseSuspiciousMerge; }
    bool UseStructLindivDiffPatterns() const override { return useLindiv; }
    bool UseStructApprovedSubstitutionBonus() const override { return useApprovedSubstitution; }
    bool UseEquivalentSticks() const override { return useEquivalentSticks; }
    int32_t StructSubstitutionBonus(const CContextVariant&) const override { return substitutionBonus; }
    int32_t GlobalGeometryEstimate(const CContextVariant& v, int32_t, uint32_t) const override
    {
        ++geometryAsked;
        return Lookup(globalGeometry, v);
    }
    int32_t LocalGeometryEstimate(const CContextVariant& v, int32_t, uint32_t) const override
    {
        return Lookup(localGeometry, v);
    }
    int32_t CutHeuristicsScore(const CContextVariant&, int start, int end) const override
    {
        auto it = cutScores.find({start, end});
        return it != cutScores.end() ? it->second : 0;
    }
    int AbbreviationCount(const CContextVariant&) const override { return abbreviations; }
    std::optional<int32_t> RunDivisionPattern(const SDivisionRequest&, int32_t first, int32_t second) const override
    {
        // The pair is ordered, so an entry for (x, y) does not answer for (y, x), and a stored 0
        // differs from having no pattern.
        auto it = divisionPatterns.find({first, second});
        if (it == divisionPatterns.end()) return std::nullopt;
        return it->second;
    }

private:
    static int32_t Lookup(const std::map<std::u16string, int32_t>& m, const CContextVariant& v)
    {
        // A variant without letters gives 0 before Letters is read. The key is the first letter's
        // whole text, not just its first alternative.
        if (v.Length == 0) return 0;
        auto it = m.find(v.Letters[0].Text);
        return it != m.end() ? it->second : 0;
    }
};

// The fragment comparator's tables with an image-level comparator.
class CRasterTest : public CFragcompTest {
protected:
    static void SetUpTestSuite()
    {
        // This function hides the base one, so the base tables need an explicit call.
        CFragcompTest::SetUpTestSuite();
        Lumen::InitGraphicsTypesCache();
    }

    static SRuleArgs One(const CContextVariant& v, const SRuleContext* context = nullptr)
    {
        // b stays unset. The arguments keep the addresses of v and context, which must outlive
        // them.
        SRuleArgs r;
        r.a = &v;
        r.contextA = context;
        return r;
    }
    static SRuleArgs Two(const CContextVariant& a, const CContextVariant& b)
    {
        // Only the readings are set; the letter ranges keep their initial values until a test
        // changes them.
        SRuleArgs r;
        r.a = &a;
        r.b = &b;
        return r;
    }

    // owner belongs to the base class and so exists before this member is made.
    CRasterTestComparator raster{&owner};
};

}  // namespace RasterTest
