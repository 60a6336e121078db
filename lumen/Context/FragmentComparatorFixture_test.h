// A fragment comparator whose word, arc and variant facts the test states, hand-built readings
// and models of a stated kind and language, and the tables the module step builds.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lumen/Context/CaseClassSets.h"
#include "lumen/Context/CharacterPairSet.h"
#include "lumen/Context/FragmentComparator.h"
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/LangInfo.h"

namespace FragcompTest {

using Context::SArcFacts;
using Context::SFragmentFacts;
using Context::SLetterVariantFacts;
using Context::SRuleArgs;
using Context::SRuleContext;
using LineFrag::CContextVariant;
using LineFrag::EModelKind;

struct COwner : Context::IComparatorOwner {
    uint32_t modeFlags = 0;
    uint32_t ModeFlags() const override { return modeFlags; }
    bool HasProcessorOptionB() const override { return false; }
};

class CTestModel : public LineFrag::CModel {
public:
    // language: a LangInfo name or null; flags: the language's flag word.
    explicit CTestModel(EModelKind kind, const char* language = nullptr, uint32_t flags = 0x01, bool second = false,
                        int score = 0)
        : CModel(kind), m_id(language ? uint16_t(LangInfo::GetLanguageId(language)) : 0), m_flags(flags),
          m_second(second), m_score(score)
    {
    }
    CTestModel& Also(EModelKind kind)
    {
        AddKind(kind);
        return *this;
    }
    uint16_t LanguageId() const override { return m_id; }
    uint32_t LanguageFlags() const override { return m_id != 0 ? m_flags : 0; }
    bool HasSecondLanguage() const override { return m_second; }
    int GetLengthScore(int) const override { return m_score; }

private:
    uint16_t m_id;
    uint32_t m_flags;
    bool m_second;
    int m_score;
};

inline const CImageRecognizer* Arc(int id) { return reinterpret_cast<const CImageRecognizer*>(uintptr_t(0x1000 + 16 * id)); }

inline int32_t G(const char* utf8) { return GetGraphemeByName(Lumen::ToNameList(utf8).Ptr()); }

// A reading: letter i reads texts[i] on arc i + 1 (or arcs[i]), grapheme graphemes[i] (0 when
// not given). The core is the whole reading unless stated.
struct SReading {
    std::vector<std::u16string> texts;
    const LineFrag::CModel* model = nullptr;
    uint32_t flags = 0;
    int coreBegin = 0, coreEnd = -1;
    std::vector<int32_t> graphemes = {};
    std::vector<int> arcs = {};
    std::vector<int> variantIndex = {};
    int tailEnd = -1;
    int16_t modelWords[3] = {};
    int unknownCount = 0;
};

inline CContextVariant Make(const SReading& r)
{
    CContextVariant tmp;
    const int n = int(r.texts.size());
    tmp.Length = int16_t(n);
    tmp.CoreBegin = int16_t(r.coreBegin);
    tmp.CoreEnd = int16_t(r.coreEnd < 0 ? n : r.coreEnd);
    tmp.TailEnd = int16_t(r.tailEnd < 0 ? n : r.tailEnd);
    tmp.Model = r.model;
    tmp.Flags = r.flags;
    tmp.UnknownCount = int16_t(r.unknownCount);
    // The model words as the comparators read them: the path rank, the trigram class, the
    // dictionary share.
    tmp.PathRank = r.modelWords[0];
    tmp.ModelWords[1] = r.modelWords[1];
    tmp.DictionaryWeight = r.modelWords[2];
    tmp.Letters = new CContextVariant::SLetter[size_t(std::max(n, 1))];
    size_t total = 1;
    for (const auto& t : r.texts) total += t.size() + 1;
    tmp.Characters = new char16_t[total];
    char16_t* at = tmp.Characters;
    for (int i = 0; i < n; ++i) {
        CContextVariant::SLetter& l = tmp.Letters[i];
        l.Arc = const_cast<CImageRecognizer*>(Arc(i < int(r.arcs.size()) ? r.arcs[size_t(i)] : i + 1));
        l.Grapheme = i < int(r.graphemes.size()) ? r.graphemes[size_t(i)] : 0;
        l.VariantIndex = i < int(r.variantIndex.size()) ? r.variantIndex[size_t(i)] : 0;
        l.Text = at;
        at = std::copy(r.texts[size_t(i)].begin(), r.texts[size_t(i)].end(), at);
        *at++ = 0;
    }
    return CContextVariant(tmp);
}

class CTestComparator : public Context::CFragmentComparator {
public:
    explicit CTestComparator(const COwner* owner) : CFragmentComparator(owner) {}

    // Attaches a stand-in word with these facts.
    void AttachWith(const SFragmentFacts& f, uint32_t params = 0)
    {
        facts = f;
        paramsFlags = params;
        Attach(reinterpret_cast<const CContextFragment*>(this), nullptr);
    }
    // Begins or ends a ranking as the comparator's own rankings do.
    void RankByHand(bool begins) noexcept { Ranking(begins); }

    SFragmentFacts facts;
    uint32_t paramsFlags = 0;
    std::map<const CImageRecognizer*, SArcFacts> arcs;
    std::map<const CImageRecognizer*, SLetterVariantFacts> variants;  // by the letter's arc
    bool cache = false;
    std::map<const CImageRecognizer*, Context::SCachePatternFacts> patterns;

protected:
    uint32_t CurrentParamsFlags() const override { return paramsFlags; }
    // Arc token i spans positions 10 i to 10 i + 10.
    int ArcStart(const CImageRecognizer* arc) const override { return int((uintptr_t(arc) - 0x1000) / 16) * 10; }
    int ArcEnd(const CImageRecognizer* arc) const override { return ArcStart(arc) + 10; }
    SFragmentFacts ReadFragment(const CContextFragment&) const override { return facts; }
    SArcFacts ReadArc(const CImageRecognizer* arc) const override
    {
        auto it = arcs.find(arc);
        return it != arcs.end() ? it->second : SArcFacts{};
    }
    SLetterVariantFacts ReadLetterVariant(const CContextVariant::SLetter& letter) const override
    {
        auto it = variants.find(letter.Arc);
        return it != variants.end() ? it->second : SLetterVariantFacts{};
    }
    bool HasUserPatternCache() const override { return cache; }
    Context::SCachePatternFacts FindCachePattern(const CContextVariant::SLetter& letter) const override
    {
        auto it = patterns.find(letter.Arc);
        return it != patterns.end() ? it->second : Context::SCachePatternFacts{};
    }
};

// The tables of the module step, with the sets they read.
class CFragcompTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Lumen::InitCaseClassSets();
        Lumen::CreateCharacterPairSets();
        CreateGlobalTranslationTable();
        Context::CreateFragmentComparisonTables();
    }
    static void TearDownTestSuite()
    {
        Context::DestroyFragmentComparisonTables();
        DestroyGlobalTranslationTable();
        Lumen::DestroyCharacterPairSets();
    }

    static SRuleContext ValidContext(const char* language = nullptr, int height = 0)
    {
        SRuleContext c;
        c.flags = SRuleContext::Valid;
        c.language = language ? LangInfo::GetLanguageId(language) : 0;
        c.height = height;
        return c;
    }

    COwner owner;
    CTestComparator comparator{&owner};
};

}  // namespace FragcompTest
