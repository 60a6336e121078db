#include "lumen/FragmRec/LineDriver.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <string>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/LineAgreement.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/page/Line.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace FragmRec {
namespace {

using LineFrag::CContextVariant;
using LineFrag::EModelKind;

std::u16string LetterText(const CContextVariant::SLetter& l) { return l.Text != nullptr ? std::u16string(l.Text) : u""; }

// Our rule for a character standing on its own: the one letter of a word, one character that is
// neither a letter nor a digit (a dash or a mark).
bool StandsAlone(const CContextVariant& v)
{
    if (v.Length != 1 || v.TextLength(0) != 1) return false;
    const char16_t c = v.Letters[0].Text[0];
    return !UnicodeLangInfo::Letters.Has(c) && !(c >= u'0' && c <= u'9');
}

::CContextVariant EntryOf(const CContextVariant& v)
{
    ::CContextVariant e;
    for (int i = 0; i < v.Length; ++i) {
        const CContextVariant::SLetter& l = v.Letters[i];
        CContextPosition p;
        p.grapheme = l.Grapheme;
        p.alternatives = LetterText(l);
        if (l.Arc != nullptr) p.width = l.Arc->GetImage().GetRect().Width();
        e.positions.push_back(std::move(p));
    }
    if (StandsAlone(v)) e.positions[0].recognitionFlags |= CPF_Alone;
    e.count = uint16_t(v.Length);
    e.first = uint16_t(std::clamp<int>(v.CoreBegin, 0, v.Length));
    e.end = uint16_t(std::clamp<int>(v.CoreEnd, e.first, v.Length));
    if (v.Has(CContextVariant::CV_VerticalStroke)) e.variantFlags |= CVF_StrokePair;
    // A dictionary word is never set aside because of the word after it.
    if (v.Has(CContextVariant::CV_Spelled)) e.flags |= CWF_Kept;
    e.model = int32_t(LineFrag::ModelOf(v).Kind());
    return e;
}

// The arcs, variants and graphemes of a reading's letters: what tells two readings apart.
std::vector<std::tuple<const CImageRecognizer*, int32_t, int32_t>> Signature(const CContextVariant& v)
{
    std::vector<std::tuple<const CImageRecognizer*, int32_t, int32_t>> s;
    for (int i = 0; i < v.Length; ++i) s.emplace_back(v.Letters[i].Arc, v.Letters[i].VariantIndex, v.Letters[i].Grapheme);
    return s;
}

// The fix-ups' questions, answered from the words' chosen readings and their models (our rules):
// - a reading that a dictionary spells keeps its letters, so it is never read as strokes;
// - a reading the models excluded is left out of the strokes step;
// - the language settings have no switch of their own for "I" and "1": the alphabet decides;
// - a set-aside word carries its right neighbour along only when it is one position of one
//   character (the only kind the comparison of their characters can judge);
// - a word without a language model (emergency, unmodelled or a punctuation string) may be
//   set aside with the set-aside word after it.
class CDriverFixups : public CLineFixupContext {
public:
    CDriverFixups(const std::vector<CContextFragment*>& words, const CLeftContext& left, const SLineDriverSettings& s,
                  CContextLine& line)
        : CLineFixupContext(s.alphabet), m_words(words), m_left(left), m_settings(s), m_line(line)
    {
    }
    bool ModelAcceptsStrokeReading(const ::CContextVariant& w) const override
    {
        return !Reading(w).Has(CContextVariant::CV_Spelled);
    }
    bool IsExcluded(const ::CContextVariant& w) const override { return Reading(w).Has(CContextVariant::CV_Excluded); }

    bool PassesNeighbourTest(const ::CContextVariant& w) const override
    {
        return w.positions.size() == 1 && w.positions[0].alternatives.size() == 1;
    }
    bool ModelAllowsSettingAside(const ::CContextVariant& w) const override
    {
        const auto kind = EModelKind(w.model);
        return kind == EModelKind::Emergency || kind == EModelKind::Unmodel || kind == EModelKind::PunctString;
    }
    // The line agreement; an entry whose word now reads otherwise is made again from the new
    // reading, its flags kept.
    void ProcessLine(::CContextLine& line) override
    {
        // Leader runs, dollar amounts, and full stop or comma between words; the entries take
        // the letters the correction changed.
        CorrectPunctuation(line);
        std::vector<std::unique_ptr<Context::CFragmentAgreementWord>> adapters;
        std::vector<Context::IAgreementWord*> words;
        std::vector<decltype(Signature(CContextVariant()))> before;
        for (CContextFragment* w : m_words) {
            adapters.push_back(
                std::make_unique<Context::CFragmentAgreementWord>(*w, m_left, m_settings.modeFlags, m_settings.language));
            words.push_back(adapters.back().get());
            before.push_back(Signature(*w->BestVariant()));
        }
        Context::CLineAgreementTree tree(*m_settings.comparator);
        tree.Run(words);
        for (size_t i = 0; i < m_words.size(); ++i) {
            const CContextVariant& now = *m_words[i]->BestVariant();
            if (Signature(now) == before[i]) continue;
            // A word stays set aside only while it still stands alone as one character.
            const uint8_t flags = line.words[i].flags & (StandsAlone(now) ? 0xFF : ~CWF_SetAside);
            line.words[i] = EntryOf(now);
            line.words[i].flags |= flags;
        }
    }

private:
    void CorrectPunctuation(::CContextLine& line) const
    {
        std::vector<std::vector<std::u16string>> before;
        for (CContextFragment* w : m_words) {
            const CContextVariant& v = *w->BestVariant();
            before.emplace_back();
            for (int k = 0; k < v.Length; ++k) before.back().push_back(LetterText(v.Letters[k]));
        }
        Context::CorrectLinePunctuation(m_words, m_settings.modeFlags);
        for (size_t i = 0; i < m_words.size() && i < line.words.size(); ++i) {
            const CContextVariant& v = *m_words[i]->BestVariant();
            for (int k = 0; k < v.Length && size_t(k) < line.words[i].positions.size(); ++k)
                if (LetterText(v.Letters[k]) != before[i][size_t(k)])
                    line.words[i].positions[size_t(k)].alternatives = LetterText(v.Letters[k]);
        }
    }

    const CContextVariant& Reading(const ::CContextVariant& w) const
    {
        return *m_words.at(size_t(&w - m_line.words.data()))->BestVariant();
    }

    const std::vector<CContextFragment*>& m_words;
    const CLeftContext& m_left;
    const SLineDriverSettings& m_settings;
    CContextLine& m_line;
};

// What the fix-ups settled, into the letters of the chosen readings.
void WriteBack(const CContextLine& line, const std::vector<CContextFragment*>& words)
{
    for (size_t i = 0; i < words.size(); ++i) {
        CContextVariant& v = words[i]->EditVariants().front();
        const ::CContextVariant& e = line.words[i];
        for (int k = 0; k < v.Length && size_t(k) < e.positions.size(); ++k) {
            const std::u16string& a = e.positions[size_t(k)].alternatives;
            if (a.empty() || int(a.size()) > v.TextLength(k) || a == LetterText(v.Letters[k])) continue;
            v.SetLetterText(k, a.c_str());
            v.Letters[k].LetterFlags |= CContextVariant::LF_TextSettled;
        }
    }
}

}  // namespace

SLineDriverSettings LineDriverSettingsOf(Context::CContextAnalyzer& analyzer)
{
    SLineDriverSettings s;
    s.comparator = &analyzer.Comparator();
    s.alphabet = analyzer.Alphabet();
    s.modeFlags = analyzer.ModeFlags();
    s.language = analyzer.MainLanguage() > 0 ? analyzer.MainLanguage() : 0;
    return s;
}

CContextLine BuildContextLine(const std::vector<CContextFragment*>& words, int32_t lengthUnit)
{
    CContextLine line;
    line.lengthUnit = lengthUnit;
    for (const CContextFragment* w : words)
        if (const CContextVariant* best = w->BestVariant()) line.words.push_back(EntryOf(*best));
    return line;
}

void AnalyzeContextWords(const std::vector<CContextFragment*>& all, int32_t lengthUnit, const CLeftContext& context,
                         const SLineDriverSettings& settings)
{
    if ((settings.modeFlags & 0x100) != 0 || settings.comparator == nullptr) return;
    std::vector<CContextFragment*> words;
    for (CContextFragment* w : all)
        if (w->BestVariant() != nullptr) words.push_back(w);
    if (words.empty()) return;
    CContextLine line = BuildContextLine(words, lengthUnit);
    CDriverFixups fixups(words, context, settings, line);
    FixLine(line, fixups);
    WriteBack(line, words);
}

void AnalyzeContextLine(const std::vector<CNormalHypothesis*>& line, const CLeftContext& context,
                        const SLineDriverSettings& settings)
{
    std::vector<CContextFragment*> words;
    int32_t unit = 0;
    for (CNormalHypothesis* h : line) {
        if (h == nullptr) continue;
        if (unit == 0 && h->FragmentCount() > 0) unit = h->Fragment(0).GetLine().GetLetterHeight();
        for (CContextFragment* w : h->ChosenWords()) words.push_back(w);
    }
    AnalyzeContextWords(words, unit, context, settings);
}

}  // namespace FragmRec
