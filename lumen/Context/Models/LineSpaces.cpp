// The line step of the space correction over the line driver's words: the words' readings,
// sizes and space flags as the corrector reads them, and the flags it settles kept on the words.
#include <algorithm>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/Models/SpacesPostCorrector.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/PathGaps.h"
#include "lumen/page/GapHistogram.h"
#include "lumen/page/Line.h"

namespace Models {

// Collects the usable words into a parallel pair of lists, lets the corrector work on them and
// copies the space flags back. Without a current analyzer, or with no usable word, the fragments
// keep their flags.
void CorrectLineSpaces(const std::vector<CContextFragment*>& fragments, Context::IFixedPitchSpaceCheck* pitch,
                       uint32_t lineFlags)
{
    const Context::CContextAnalyzer* analyzer = Context::CContextAnalyzer::Current();
    if (analyzer == nullptr) return;
    const ISpaceArcs& arcs = PlainSpaceArcs();
    std::vector<SSpaceWord> words;
    std::vector<CContextFragment*> owners;
    for (CContextFragment* f : fragments) {
        if (f == nullptr || f->BestVariant() == nullptr || f->BestVariant()->Length < 1) continue;
        // The word keeps the address of this reading, so the corrector sees the fragment's own
        // reading and not a copy.
        LineFrag::CContextVariant& v = f->EditVariants().front();
        // Two passes leave only words in which every letter has an arc: the first looks for any
        // arc, the second clears the result if one is missing. The first and last arcs are
        // dereferenced below.
        bool anyArc = false;
        for (int i = 0; i < v.Length; ++i) anyArc |= v.Letters[i].Arc != nullptr;
        if (!anyArc) continue;
        for (int i = 0; i < v.Length; ++i)
            if (v.Letters[i].Arc == nullptr) anyArc = false;
        if (!anyArc) continue;
        SSpaceWord w;
        w.variant = &v;
        const CImageRecognizer& first = *v.Letters[0].Arc;
        w.referenceSize = f->Height() > 0 ? f->Height() : first.GetLine().GetLetterHeight();
        const Mrw::CRect a = arcs.Box(v.Letters[0].Arc), b = arcs.Box(v.Letters[v.Length - 1].Arc);
        // The average width per arc group: a word from 10 to 110 with 5 groups gives 20. The inner
        // limits keep it from going negative or dividing by zero.
        w.widthEstimate = std::max(0, b.right - a.left) / std::max(1, v.ArcGroupCount());
        w.style = first.GetLine().GetTextType();
        w.flags[0] = f->spaceFlags[0];
        w.flags[1] = f->spaceFlags[1];
        w.doubtfulBoundaryAfter = (f->wordFlags & CContextFragment::WF_DoubtfulSpace) != 0;
        // Words of different hypotheses are written apart: their boundary stays.
        if (!owners.empty() && &owners.back()->Hypothesis() != &f->Hypothesis()) {
            // The boundary is fixed from both sides. This must come before the push, while back()
            // is still the previous word.
            words.back().rightLink |= WL_FixedBoundary;
            w.leftLink |= WL_FixedBoundary;
        }
        words.push_back(w);
        owners.push_back(f);
    }
    if (words.empty()) return;
    const Context::SBindingLanguage language = Context::BindingLanguageOf(*analyzer);
    CSpacesPostCorrector corrector(words, language, arcs, (analyzer->GetLanguageFlags() & 8) != 0);
    corrector.Correct(pitch, lineFlags);
    // words[i] belongs to owners[i], which relies on Correct keeping the number and order of the
    // words.
    for (size_t i = 0; i < words.size(); ++i) {
        owners[i]->spaceFlags[0] = words[i].flags[0];
        owners[i]->spaceFlags[1] = words[i].flags[1];
    }
}


// Looks for a clear valley first and for the best one only if that fails. On failure space is left
// untouched and only the character gap may be known. On success the character gap never exceeds
// the space: t1 = 12 and t2 = 5 give 12 and 5, while t2 = 0 or 20 gives 12 and 12.
bool FindGapWidthThreshold(CGapHistogram& gaps, int32_t& space, int32_t& characterGap, bool& characterGapKnown)
{
    characterGapKnown = false;
    const bool found = gaps.FindClearValley() || gaps.FindBestValley();
    if (!found || gaps.t1 <= 0) {
        characterGapKnown = gaps.t2 > 0;
        characterGap = gaps.t2;
        return false;
    }
    space = gaps.t1;
    characterGap = gaps.t2 <= 0 || gaps.t2 > gaps.t1 ? gaps.t1 : gaps.t2;
    characterGapKnown = true;
    return true;
}

LineFrag::SSpaceEstimate SpacesPostCorrection(const CLineFragment& fragment, int scale,
                                              Context::IFixedPitchSpaceCheck* pitch)
{
    LineFrag::SSpaceEstimate e;
    const size_t letters = fragment.GetPath().size();
    // Fewer than two arcs have no gap between them, so the default estimate is returned.
    if (letters < 2) return e;
    // A fixed-pitch line keeps the spaces its pitch gives.
    if (letters >= 3 && pitch != nullptr) {
        std::vector<Context::SLineGap> gaps;
        const auto& path = fragment.GetPath();
        for (size_t i = 0; i + 1 < letters; ++i)
            gaps.push_back({path[i]->GetImage().GetRect().right, path[i + 1]->GetImage().GetRect().left, false});
        if (pitch->KeepsSpaces(gaps, fragment.GetLine().GetLetterHeight())) return e;
    }
    CGapHistogram h;
    h.BuildFromPath(LineFrag::CPathGaps(fragment), scale);
    int32_t space = 0, characterGap = 0;
    bool known = false;
    if (!FindGapWidthThreshold(h, space, characterGap, known)) return e;
    // Both limits sit one below the widths found: 12 and 5 become sureSpace 11 and space 4.
    e.sureSpace = space - 1;
    e.space = characterGap - 1;
    e.state = 1;
    e.gapsFound = true;
    return e;
}

}  // namespace Models
