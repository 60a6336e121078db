// The fragment recognizer: passes over one run, the paths of a pass, offering and comparison.
#include "lumen/FragmRec/FragmentRecognizer.h"

#include <algorithm>

#include "lumen/FragmRec/BinarHypothesis.h"
#include "lumen/FragmRec/GothicHypothesis.h"
#include "lumen/FragmRec/ItalicHypothesis.h"
#include "lumen/FragmRec/MatrixHypothesis.h"
#include "lumen/FragmRec/MultiFragmentHypothesis.h"
#include "lumen/FragmRec/OcrAHypothesis.h"
#include "lumen/FragmRec/SlantEstimator.h"
#include "lumen/FragmRec/StretchHypothesis.h"
#include "lumen/FragmRec/SuperBoldHypothesis.h"
#include "lumen/FragmRec/ExtendedContrastHypothesis.h"
#include "lumen/FragmRec/SuperThinHypothesis.h"
#include "lumen/FragmRec/UnderlineHypothesis.h"
#include "lumen/FragmRec/TextRecognizer.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/Line.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "lumen/public/Session.h"
#include "platform/Marrow/Exception.h"

namespace FragmRec {
namespace {

// Kinds whose stroke does not follow ordinary print.
constexpr uint32_t kUnusualKinds = 0x103E460;

bool IsKnownPiece(const CQueuedPiece& p) {
    const std::vector<SLineSegment>& segments = p.line->GetSegments();
    if (p.segment < 0 || p.segment >= int(segments.size())) MRW_INTERNAL_ERROR();
    return (segments[size_t(p.segment)].flags & SEG_KNOWN) != 0;
}

bool HasTwoBaseLines(const CLine& line) { return line.GetFirstBaseLine() != line.GetSecondBaseLine(); }

// Whether the piece is one that a line with two base lines lets start anew: its first piece, or
// its second while the left context's position says the second may be retried.
bool MayRestartLine(const CQueuedPiece& p, const CLeftContext& lc) {
    return HasTwoBaseLines(*p.line) && (p.segment == 0 || (p.segment == 1 && lc.Head().position < 0));
}

const CQueuedPiece& Entry(const SFragmentRun& run, int i) { return (*run.entries)[size_t(i)]; }

// The run's text-type word: the first entry's line type, plus bit 4 when any entry's line has it.
uint32_t RunTextType(const SFragmentRun& run) {
    uint32_t t = Entry(run, 0).line->GetTextType();
    for (int i = 0; i < run.entryCount; ++i)
        if (Entry(run, i).line->GetTextType() & 0x10) t |= 0x10;
    return t;
}

int Sign(int v) { return (v > 0) - (v < 0); }

int RoundHalfAway(int64_t num, int64_t den) {
    if (den == 0) return 0;
    if (den < 0) num = -num, den = -den;
    return int(num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den)));
}

void Offer(SFragmentRun& run, SRunHypothesis candidate) {
    CFragmentHypothesis& c = *candidate.hypothesis;
    if (c.coveredPieces <= 0) return;
    if (run.best.hypothesis && CompareHypotheses(c, *run.best.hypothesis, run.enclosing) <= 0) return;
    run.best = std::move(candidate);
    run.replaced = true;
    const SComparisonFields f = ComparisonFieldsOf(*run.best.hypothesis);
    const SHypothesisStatistics& s = run.best.hypothesis->stats;
    if (s.characterCount > 0 && f.confident * 100 / s.characterCount > 69 && s.score > 44) run.recognizerFlags |= 4;
}

// A normal hypothesis over the run, made and recognized: the first entry only when m has bit 0.
SRunHypothesis MakeNormal(SFragmentRun& run, uint32_t m, const CNormalHypothesis* reference) {
    const uint32_t flags = NormalModeFlags(m, uint32_t(run.recognizerFlags), RunTextType(run));
    const int count = (m & 1) ? 1 : run.entryCount;
    SRunHypothesis h;
    h.pieces = run.entries;
    h.hypothesis = std::make_unique<CNormalHypothesis>(*run.leftContext, h.pieces->data(), count, flags, reference);
    h.hypothesis->Recognize();
    return h;
}

const CNormalHypothesis* BestNormal(const SFragmentRun& run) {
    return run.best.hypothesis ? dynamic_cast<const CNormalHypothesis*>(run.best.hypothesis.get()) : nullptr;
}

// One more normal reading for fax-like print.
void FaxRetry(SFragmentRun& run) {
    // Without a best reading (the normal one covered nothing) score and balance count as 0.
    const CFragmentHypothesis* best = run.best.hypothesis.get();
    const int s = best ? best->stats.score : 0, b = best ? ComparisonFieldsOf(*best).balance : 0;
    const int A = run.leftContext->faxCount1, B = run.leftContext->faxCount2;
    const uint32_t t = RunTextType(run);
    uint32_t m;
    if (s > 35 && b > -15) return;
    if (A > 5 && A >= 3 * B) {
        if (s > 35) return;
        m = 0;
    } else if (B > 5 && B >= 3 * A && (b > -50 || s > 35)) {
        return;
    } else {
        if ((t & 0x2000000) || (t & 1) || (t & kUnusualKinds)) return;
        m = 0x2002;
        run.resultFlags |= RF_FAX;
    }
    SRunHypothesis h = MakeNormal(run, m, nullptr);
    run.improved = run.improved || (h.hypothesis->resultState & 1) != 0;
    Offer(run, std::move(h));
}

// A normal reading that takes the best as its reference, for print whose first reading failed.
void SecondNormalAttempt(SFragmentRun& run) {
    if (!run.best.hypothesis) return;
    const CFragmentHypothesis& best = *run.best.hypothesis;
    const uint32_t p = uint32_t(run.recognizerFlags);
    if ((run.resultFlags & 2) || (p & (1u << 6)) || (p & (1u << 27)) || (best.resultState & 1) == 0) return;
    const uint32_t t = RunTextType(run);
    if ((t & 0x10) == 0) {
        if (t & 0x400) return;
        // counted > (W + 5) / 5, exactly.
        const CLeftContext& lc = *run.leftContext;
        if (int64_t(lc.countedCharacters) * 5 > int64_t(lc.workCount) + 5) return;
    }
    if ((p & (1u << 28)) && best.stats.score >= 40 && best.stats.characterCount != 0 &&
        ComparisonFieldsOf(best).balance > 0)
        return;
    SRunHypothesis h = MakeNormal(run, 2, BestNormal(run));
    const bool bit = (h.hypothesis->resultState & 1) != 0;
    Offer(run, std::move(h));
    run.improved = run.improved || bit;
}

// A complex hypothesis of the run, recognized with the run's enclosing context.
template <class T, class... A>
std::unique_ptr<T> MakeComplex(SFragmentRun& run, int count, A&&... args) {
    auto h = std::make_unique<T>(*run.leftContext, run.entries->data(), count, run.recognizerFlags,
                                 std::forward<A>(args)...);
    h->SetEnclosing(run.enclosing);
    h->Recognize();
    return h;
}

SRunHypothesis AsRun(const SFragmentRun& run, std::unique_ptr<CFragmentHypothesis> h) {
    SRunHypothesis r;
    r.pieces = run.entries;
    r.hypothesis = std::move(h);
    return r;
}

void OfferIf(SFragmentRun& run, std::unique_ptr<CFragmentHypothesis> h) {
    if (h) Offer(run, AsRun(run, std::move(h)));
}

bool AnyItalicLine(const SFragmentRun& run) {
    for (int i = 0; i < run.entryCount; ++i) {
        const CLine& line = *Entry(run, i).line;
        if ((line.GetTextType() & 1) || line.GetSlant().numerator() != 0) return true;
    }
    return false;
}

}  // namespace

bool StretchRatios(const CNormalHypothesis& best, Mrw::rational& horizontal, Mrw::rational& vertical) {
    int64_t advance = 0, pairHeights = 0, heights = 0, count = 0;
    for (const CContextFragment* w : best.ChosenWords()) {
        bool havePrevious = false;
        int64_t previousCentre = 0, previousHeight = 0;
        for (int i = 0; i < w->CharacterCount(); ++i) {
            const ILeftContextFragment::SCharacter& c = w->Character(i);
            if (c.text.size() != 1 || (c.variantFlags & 0xC000) != 0 || c.box.right <= c.box.left ||
                c.box.bottom <= c.box.top) {
                havePrevious = false;
                continue;
            }
            const char16_t ch = c.text[0];
            const bool digit = ch >= u'2' && ch <= u'9';
            if (!digit && UnicodeLangInfo::GetCharacterCase(ch) == UnicodeLangInfo::CC_Undefined) {
                havePrevious = false;
                continue;
            }
            // Digits 2 to 9 are set on a fixed advance of 11/20 of their height, letters on 3/5:
            // a digit's height counts 12/11 so that both speak of the same advance.
            const int64_t height = digit ? (int64_t(c.box.bottom - c.box.top) * 12 + 5) / 11 : c.box.bottom - c.box.top;
            const int64_t centre = (int64_t(c.box.left) + c.box.right) / 2;
            if (havePrevious && centre > previousCentre) {
                advance += centre - previousCentre;
                pairHeights += (height + previousHeight + 1) / 2;
            }
            heights += height;
            ++count;
            havePrevious = true;
            previousCentre = centre;
            previousHeight = height;
        }
    }
    horizontal = vertical = Mrw::rational(1, 1);
    if (count < 3 || pairHeights <= 0) return false;
    const int h = best.Pieces()[0].line->GetLetterHeight();
    if (h <= 0) return false;
    // Our rule: the horizontal ratio is the mean advance over 3/5 of the mean height; the
    // vertical one is the mean character height over the line's letter height. Each is kept
    // within 1/2 .. 2 and reduced to twentieths.
    auto twentieths = [](int64_t num, int64_t den) {
        int64_t t = (20 * num + den / 2) / den;
        t = std::clamp<int64_t>(t, 10, 40);
        return Mrw::rational(t, 20);
    };
    horizontal = twentieths(5 * advance, 3 * pairHeights);
    vertical = twentieths(heights, count * h);
    return true;
}

namespace {

// Whether a stretch ratio differs enough from 1 to be worth a reading: by a tenth or more.
bool WorthStretching(const Mrw::rational& r) {
    const Mrw::rational d = r - Mrw::rational(1, 1);
    return 10 * int64_t(d.numerator() < 0 ? -d.numerator() : d.numerator()) >= d.denominator();
}

// The complex kinds of the mask over the run, the normal reading being the base; each created
// one recognizes itself and is offered in the order the comparison expects.
void ComplexKinds(SFragmentRun& run, uint32_t m, const CNormalHypothesis* base) {
    const CQueuedPiece& first = Entry(run, 0);
    const int n = run.entryCount;
    const CFragmentHypothesis* best0 = run.best.hypothesis.get();
    const int32_t bestState = best0 ? best0->resultState : 0;
    const bool bestNormal = BestNormal(run) != nullptr;
    std::unique_ptr<CFragmentHypothesis> ocrA, gothic, multi, bold, binar1, binar2, binar3, thin, stretchH, stretchV;
    if (m & 0x100) ocrA = MakeComplex<COcrAHypothesis>(run, n);
    if ((m & 0x20000) && (bestState & 0x20)) {
        gothic = MakeComplex<CGothicHypothesis>(run, n);
        run.resultFlags |= 0x100;
    }
    if ((m & 0x20) && base != nullptr) multi = MakeComplex<CMultiFragmentHypothesis>(run, n, *base);
    std::unique_ptr<CFragmentHypothesis> contrast;
    if ((m & 0x8000) && !multi && base != nullptr && CExtendedContrastHypothesis::HasGrayData(run.entries->data(), n) &&
        CExtendedContrastHypothesis::IsWorthTrying(*base))
        contrast = MakeComplex<CExtendedContrastHypothesis>(run, n);
    if ((m & 2) || bestNormal) {
        if ((m & 0x200) && CBinarHypothesis::CanUseOtherBinarization(first, BINAR_LIGHTER)) {
            binar1 = MakeComplex<CBinarHypothesis>(run, n, BINAR_LIGHTER);
            run.resultFlags |= 0x200;
        }
        if ((m & 0x400) && !contrast && CBinarHypothesis::CanUseOtherBinarization(first, BINAR_DARKER)) {
            binar2 = MakeComplex<CBinarHypothesis>(run, n, BINAR_DARKER);
            run.resultFlags |= 0x400;
        }
        if ((m & 0x8) && !binar1) {
            bold = MakeComplex<CSuperBoldHypothesis>(run, n);
            run.resultFlags |= 0x8;
        }
        if ((m & 0x10) && !binar2) {
            thin = MakeComplex<CSuperThinHypothesis>(run, n);
            run.resultFlags |= 0x10;
        }
        // Our third reading: the darker version where the gray data shows contrast, though the
        // piece's blackness did not call for it.
        if ((m & 0x400) && !binar1 && !binar2 && (first.line->GetLineFlags() & 0x1000) == 0 &&
            CBinarHypothesis::HasEnoughContrast(first)) {
            binar3 = MakeComplex<CBinarHypothesis>(run, n, BINAR_DARKER);
            run.resultFlags |= 0x400;
        }
    }
    if ((m & 0x3000) && bestNormal) {
        Mrw::rational h, v;
        if (StretchRatios(*BestNormal(run), h, v)) {
            if ((m & 0x1000) && WorthStretching(h)) {
                stretchH = MakeComplex<CStretchHypothesis>(run, n, h);
                run.resultFlags |= 0x1000;
            }
            if ((m & 0x2000) && WorthStretching(v)) {
                stretchV = MakeComplex<CStretchHypothesis>(run, n, v);
                run.resultFlags |= 0x2000;
            }
            if (stretchH && stretchV) stretchH.reset(), stretchV.reset();
        }
    }
    if (ocrA && (bestState & (1 << 17)) == 0) OfferIf(run, std::move(ocrA));
    OfferIf(run, std::move(multi));
    OfferIf(run, std::move(contrast));
    OfferIf(run, std::move(bold));
    OfferIf(run, std::move(binar1));
    OfferIf(run, std::move(binar2));
    OfferIf(run, std::move(thin));
    OfferIf(run, std::move(stretchH));
    OfferIf(run, std::move(stretchV));
    OfferIf(run, std::move(binar3));
    if (gothic && run.best.hypothesis && (run.best.hypothesis->resultState & 0x20)) OfferIf(run, std::move(gothic));
}

// The kinds of the mask over the best reading, then the fax retry, the second normal attempt
// and the matrix readings.
void KindDispatch(SFragmentRun& run, uint32_t m, const CNormalHypothesis* base) {
    ComplexKinds(run, m, base);
    if ((m & 0x10000) && setupUseFaxHypothesis->Get()) FaxRetry(run);
    const uint32_t p = uint32_t(run.recognizerFlags);
    if ((m & 2) && ((p & 2) == 0 || (RunTextType(run) & kUnusualKinds))) SecondNormalAttempt(run);
    if ((m & 0x40) && (p & 1) && (Entry(run, 0).line->GetLineFlags() & 0x8)) {
        const uint8_t variant = (RunTextType(run) & 0x20) ? 1 : 0;
        auto h = std::make_unique<CMatrixHypothesis>(*run.leftContext, run.entries->data(), run.entryCount,
                                                     int32_t(p & ~(1u | (1u << 9))), variant);
        h->SetEnclosing(run.enclosing);
        h->Recognize();
        run.resultFlags |= 0x40;
        Offer(run, AsRun(run, std::move(h)));
    }
}

// The italic readings of the run: every slanted candidate the estimator puts before the first
// upright one. Our acceptance test: true when one of them became the best and the estimate
// had a decisive winner; otherwise the normal reading is made as well and competes with them.
bool ItalicReadings(SFragmentRun& run) {
    if (AnyItalicLine(run)) return false;
    const CQueuedPiece& first = Entry(run, 0);
    if (first.image.IsEmpty()) return false;
    CSlantEstimator estimator(first.image, *run.leftContext, first.line->GetLetterHeight());
    estimator.EstimateSlants();
    bool found = false;
    for (const SSlantCandidate& c : estimator.Candidates()) {
        if (c.slant.numerator() == 0) break;
        OfferIf(run, MakeComplex<CItalicHypothesis>(run, run.entryCount, c.slant));
        if (run.best.hypothesis && run.best.hypothesis->Kind() == EHypothesisKind::Italic) found = true;
    }
    return found && estimator.IsDecisive();
}

void PlainPath(SFragmentRun& run, uint32_t m) {
    if (run.resultFlags & 3) MRW_INTERNAL_ERROR();
    const uint32_t p = uint32_t(run.recognizerFlags);
    const uint32_t t = RunTextType(run);
    uint32_t argument = 0;
    if ((p & 2) && (p & 8) == 0 && !IsKnownPiece(Entry(run, 0)) && (t & kUnusualKinds) == 0) {
        run.resultFlags |= RF_PLAIN_BOLD;
        if ((m & 2) == 0) MRW_INTERNAL_ERROR();
        argument = 2;
    } else {
        run.resultFlags |= RF_PLAIN;
        const CLeftContext& lc = *run.leftContext;
        const int A = lc.faxCount1, B = lc.faxCount2;
        if (setupUseFaxHypothesis->Get() && A > 5 && A >= 3 * B && (m & 0x10000)) {
            run.resultFlags |= RF_FAX;
            argument = 0x2000;
        }
        // The gothic reading of plain print needs a gothic count the left context does not keep
        // yet: it is never chosen.
    }
    SRunHypothesis normal = MakeNormal(run, argument, nullptr);
    const int agreement = ClassifyAgreement(*normal.hypothesis);
    if (agreement == 1 || (agreement == 2 && run.keep)) {
        Offer(run, std::move(normal));
        return;
    }
    if (agreement != 0 && agreement != 2) MRW_INTERNAL_ERROR();
    run.keep = false;
    // The line offers no cut variants to refine with. The normal reading is offered before the
    // other kinds so that they are weighed against it.
    const CNormalHypothesis* base = static_cast<const CNormalHypothesis*>(normal.hypothesis.get());
    Offer(run, std::move(normal));
    // The base stays alive while the kinds are made only if it became the best.
    if (BestNormal(run) != base) base = nullptr;
    KindDispatch(run, m, base);
}

// The underline reading of the run: taken, and the pass ended, when it found an underline that
// holds up and became the best reading.
bool UnderlineReading(SFragmentRun& run) {
    auto h = MakeComplex<CUnderlineHypothesis>(run, run.entryCount, false);
    if (!h->Found() || !h->IsUnderlineConfirmed()) return false;
    const CFragmentHypothesis* taken = h.get();
    OfferIf(run, std::move(h));
    if (run.best.hypothesis.get() != taken) return false;
    run.resultFlags |= 0x800;
    return true;
}

void Pass(SFragmentRun& run, uint32_t m) {
    run.resultFlags = 0;
    run.keep = true;
    if ((m & 0x800) && UnderlineReading(run)) return;
    // The lines offer no cut variants, so the variant path is the run's italic readings.
    if ((m & 4) && (run.recognizerFlags & (1 << 8)) == 0) {
        const bool found = ItalicReadings(run);
        if (found && run.leftContext->variantPathValue <= 15) return;
    }
    if (m & 1) PlainPath(run, m);
}

}  // namespace

int SessionRecognitionMode() {
    const CRecognizerSession* session = CRecognizerSession::Current();
    return session != nullptr ? session->GetTrainingState() : 0;
}

uint32_t PassMask(uint32_t p, uint32_t t) {
    if (p & 8) return 0x10001;
    if (t & 0x20) return 0x108c3;
    if (t & kUnusualKinds) return 0x10883;
    return 0x3FFFF;
}

uint32_t NormalModeFlags(uint32_t m, uint32_t p, uint32_t t) {
    const bool kind = (t & 0x410) != 0;
    uint32_t f = m;
    if ((m & 1) || (p & 0x10)) f |= 2;
    if (p & 2) f |= 0x10;
    if (kind) f |= 4;
    if ((p & 4) == 0 && (f & 2)) f |= 4;
    const bool b20 = (p & (1u << 20)) != 0, b21 = (p & (1u << 21)) != 0;
    if (!b21 && !b20) f |= 0x40;
    if (b20 && !b21) f |= 0x1000;
    if (p & (1u << 23)) f |= 0x100;
    if (p & (1u << 24)) f |= 0x200;
    if ((p & (1u << 22)) == 0) f |= 0x80;
    if (kind || (f & 2)) f |= 0x28;
    if (p & (1u << 12)) f |= 0x400;
    if (p & (1u << 13)) f |= 0x800;
    return f;
}

void StartRun(SFragmentRun& run, CLeftContext& leftContext, const CLeftContext* enclosing, const CQueuedPiece* queue,
              int queueLength, int32_t flags) {
    if (queueLength < 1 || queue == nullptr) MRW_INTERNAL_ERROR();
    int n = std::min(queueLength, 3);
    for (int i = 1; i < n; ++i)
        if (IsKnownPiece(queue[i])) {
            n = i;
            break;
        }
    run = SFragmentRun();
    run.leftContext = &leftContext;
    run.enclosing = enclosing;
    run.typicalWidth = leftContext.TypicalWidth();
    run.entries = std::make_shared<std::vector<CQueuedPiece>>(queue, queue + n);
    run.entryCount = n;
    run.recognizerFlags = flags;
}

SRunHypothesis RecognizeRun(SFragmentRun& run) {
    if (run.entryCount < 1) MRW_INTERNAL_ERROR();
    const CLeftContext& lc = *run.leftContext;
    // Run preparation: the retry marks cleared, the first-piece field set for pieces that start
    // a line anew.
    for (CQueuedPiece& e : *run.entries) {
        const bool first = (e.flags & QP_FIRST_PIECE) != 0 || MayRestartLine(e, lc);
        e.flags &= ~uint32_t(0xC0 | 0x300);
        if (first) e.flags |= QP_FIRST_PIECE;
    }
    run.replaced = false;
    run.keptFlags = 0;
    const uint32_t p0 = uint32_t(run.recognizerFlags);
    if (IsKnownPiece(Entry(run, 0))) {
        Pass(run, 1);
        run.passes = 1;
    } else if (SessionRecognitionMode() == 2) {
        // While training, one pass of the plain, bold and underline kinds. A best reading whose
        // result state has bit 4 and that is no underline reading gives way to a plain normal
        // one (kept only when that covers a piece).
        Pass(run, 0x803);
        run.passes = 1;
        if (run.best.hypothesis && (run.best.hypothesis->resultState & 0x10) && !(run.resultFlags & RF_UNDERLINE)) {
            SRunHypothesis normal = MakeNormal(run, 0, nullptr);
            if (normal.hypothesis->coveredPieces > 0) {
                run.best = std::move(normal);
                run.replaced = true;
            }
        }
    } else {
        for (;;) {
            const uint32_t m = PassMask(uint32_t(run.recognizerFlags), RunTextType(run));
            Pass(run, m);
            if (run.replaced) run.keptFlags = run.resultFlags;
            ++run.passes;
            if ((p0 & 8) || (p0 & 1) == 0 || run.passes >= 4) break;
            bool found = false;
            for (CQueuedPiece& e : *run.entries) {
                if (!found && (e.flags & 0xC0) == 0 && MayRestartLine(e, lc)) {
                    e.flags = (e.flags & ~0xC0u) | QP_RETRY;
                    found = true;
                } else {
                    e.flags &= ~0xC0u;
                }
            }
            if (!found) break;
        }
    }
    if (!run.best.hypothesis) MRW_INTERNAL_ERROR();
    CFragmentHypothesis& best = *run.best.hypothesis;
    if (best.coveredPieces < 1) MRW_INTERNAL_ERROR();
    best.CountCharacter(run.improved ? 1 : 0, run.keptFlags);
    const SComparisonFields f = ComparisonFieldsOf(best);
    if (best.stats.characterCount < 5 && (run.resultFlags & RF_VARIANT_PATH) && !f.hasSubHypotheses &&
        f.cutCounts[0] == f.cutCounts[1] && !f.hasAlternative)
        best.MarkWords();
    return std::move(run.best);
}

SComparisonFields ComparisonFieldsOf(const CFragmentHypothesis& h) {
    SComparisonFields f;
    const int chars = h.outputContext.characterNumber - h.inputContext.characterNumber;
    const int widths = h.outputContext.widthSum - h.inputContext.widthSum;
    f.size = chars > 0 ? RoundHalfAway(widths, chars) : 0;
    const SHypothesisStatistics& s = h.stats;
    f.balance = s.characterCount > 0 ? (s.goodCharacters - s.doubtfulCharacters) * 100 / s.characterCount : 0;
    if (h.Kind() == EHypothesisKind::Normal) {
        f.uprightEvidence = s.agreeing;
        f.slantedEvidence = s.disagreeing;
    } else if (h.Kind() == EHypothesisKind::Italic) {
        f.slantedEvidence = s.agreeing;
        f.uprightEvidence = s.disagreeing;
    }
    if (const auto* n = dynamic_cast<const CNormalHypothesis*>(&h)) f.cutCounts[0] = f.cutCounts[1] = n->CutCount();
    f.confident = s.goodCharacters;
    return f;
}

namespace {

// Whether the slant evidence of h speaks against its kind.
bool SlantContradicts(const CFragmentHypothesis& h) {
    const SComparisonFields f = ComparisonFieldsOf(h);
    if (h.Kind() == EHypothesisKind::Italic) return f.uprightEvidence > f.slantedEvidence;
    if (h.Kind() == EHypothesisKind::Normal) return f.slantedEvidence > f.uprightEvidence;
    return false;
}

int ShortRunMark(const CFragmentHypothesis& h) {
    return ((h.stateBytes[0] & 0x20) == 0 && (h.stateBytes[1] & 0x20) != 0) ? 1 : 0;
}

}  // namespace

int CompareScore(const CFragmentHypothesis& a, const CFragmentHypothesis& b, const CLeftContext* enclosing) {
    const int c = Sign(a.stats.score - b.stats.score);
    if (IsSpecialHypothesis(a) || IsSpecialHypothesis(b)) return c;
    if (((a.resultState ^ b.resultState) & 3) == 0) return 0;
    return c - ResultStatePenalty(b, enclosing) + ResultStatePenalty(a, enclosing);
}

int SizeClass(const CFragmentHypothesis& h, int n) {
    static constexpr int kMany[6] = {0, 0, 5, 10, 15, 30};
    static constexpr int kOne[6] = {0, 0, 0, 5, 7, 10};
    const int size = ComparisonFieldsOf(h).size;
    if (size < 40) return 0;
    const int d = h.inputContext.TypicalWidth() - size;
    if (!(d < 10 || (d < 15 && h.stats.score >= 50))) return 0;
    const int k = std::clamp(n, 0, 5);
    if (h.stats.characterCount >= 2) return kMany[k];
    if ((h.resultState & 0x40) && h.stats.characterCount >= 1) return kOne[k];
    return 0;
}

int CompareSizeClass(const CFragmentHypothesis& a, const CFragmentHypothesis& b) {
    const int n = (a.coveredPieces + b.coveredPieces) / 2;
    const int x = SizeClass(a, n) - SizeClass(b, n);
    if (x < 0 && SlantContradicts(b) && !SlantContradicts(a)) return 0;
    if (x > 0 && SlantContradicts(a) && !SlantContradicts(b)) return 0;
    return x;
}

int Proportion(const CFragmentHypothesis& h) {
    const int k = h.resultState & 3;
    const int f = ClassifyAgreement(h);
    if ((k == 1 && f == 1) || (k == 2 && f == 0)) return -10000;
    const SComparisonFields e = ComparisonFieldsOf(h);
    const int64_t den = 10 * int64_t(h.coveredPieces) + 1;
    const int64_t m = std::min(1000 * int64_t(e.slantedEvidence) / den, 1000 * int64_t(e.uprightEvidence) / den);
    const int nonZero = h.GetSlant().numerator() != 0 ? 1 : 0;
    if (f == nonZero) return int(-2 * m / 5);
    if (f == 1 - nonZero) return int(-m / 5);
    return 0;
}

int CompareHypotheses(const CFragmentHypothesis& a, const CFragmentHypothesis& b, const CLeftContext* enclosing) {
    if (int d = CompareRecognitionMark(a, b)) return d;
    if (int d = CompareContextMark(a, b)) return d;
    int sum = CompareQualityTotal(a, b) + CompareDoubtfulCount(a, b);
    sum += CompareScore(a, b, enclosing);
    if (a.coveredPieces <= 2 && b.coveredPieces <= 2) sum += 2 * (ShortRunMark(b) - ShortRunMark(a));
    sum += CompareSizeClass(a, b);
    sum += Proportion(a) - Proportion(b);
    if (a.stats.characterCount == 0 && b.stats.characterCount == 0) {
        if (dynamic_cast<const CStretchHypothesis*>(&a) != nullptr) sum += -3;
        else if (dynamic_cast<const CStretchHypothesis*>(&b) != nullptr) sum += 3;
    }
    if (setupUseStructHypothesesCompare2->Get() && a.GetSlant() == b.GetSlant()) {
        const SComparisonFields fa = ComparisonFieldsOf(a), fb = ComparisonFieldsOf(b);
        const int qa = fa.structural[2] - fa.structural[0] - fa.structural[1];
        const int qb = fb.structural[2] - fb.structural[0] - fb.structural[1];
        sum += 11 * (qa - qb);
    }
    return sum;
}

}  // namespace FragmRec
