#include "lumen/VidOvide/classifiers/StructuralChecks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizerSets.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/engine/InterpreterError.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Exception.h"

namespace {

using Checks = IOmnifontStructuralChecks;

struct CNamed {
    int comma = OmnifontSets::GraphemeOrNone(",");
    int one = OmnifontSets::GraphemeOrNone("1");
    int m = OmnifontSets::GraphemeOrNone("m");
    int exclamation = OmnifontSets::GraphemeOrNone("!");
    int i = OmnifontSets::GraphemeOrNone("i");
    int O = OmnifontSets::GraphemeOrNone("O");
    int tMinus = OmnifontSets::GraphemeOrNone("T-");
    int ocra0 = OmnifontSets::GraphemeOrNone("ocra_0");
    int ocrbOU = OmnifontSets::GraphemeOrNone("ocrb_OU");
};

const CNamed& Graphemes() {
    static const CNamed named;
    return named;
}

StructuralChecksMaker g_maker = nullptr;

// Errors of a program (an interpreter error, or a failed data check: the glyph gave the
// program nothing to measure) are caught by the comma and one checks; broken invariants and
// resource failures are not.
template <class F>
bool CatchProgramError(F&& run) {
    try {
        run();
        return true;
    } catch (const CInterpreterError&) {
        return false;
    } catch (const Mrw::CInternalError& e) {
        if (!IsFailedDataCheck(e)) throw;
        return false;
    }
}

// Black pixels of the rows [top, bottom) within the columns [left, right).
int64_t Black(const CRLEImage& image, int left, int right, int top, int bottom) {
    int64_t n = 0;
    const uint32_t* p = SkipRLELines(image.GetRunData(), top);
    for (int y = top; y < bottom; ++y)
        for (uint32_t w; (w = *p++) != RLE_LINE_END;) {
            const int s = std::max(RLEStart(w), left), e = std::min(RLEEnd(w), right);
            if (e > s) n += e - s;
        }
    return n;
}

// Leftmost run start and rightmost run end of the rows [top, bottom); (width, 0) for no ink.
std::pair<int, int> Extent(const CRLEImage& image, int top, int bottom) {
    int l = image.GetWidth(), r = 0;
    const uint32_t* p = SkipRLELines(image.GetRunData(), top);
    for (int y = top; y < bottom; ++y)
        for (uint32_t w; (w = *p++) != RLE_LINE_END;) {
            l = std::min(l, RLEStart(w));
            r = std::max(r, RLEEnd(w));
        }
    return {l, r};
}

}  // namespace

void SetStructuralChecksMaker(StructuralChecksMaker maker) noexcept { g_maker = maker; }

std::unique_ptr<IOmnifontStructuralChecks> MakeStructuralChecks(Mrw::CPtr<IPatternSet> structural) {
    if (!g_maker || structural.IsNull()) return nullptr;
    return g_maker(std::move(structural));
}

bool StructuralProgramsPresent() {
    const CPatternsKindRecord* record = FindPatternsKind(u"Structural");
    return record != nullptr && CRecognizerPatternsManager::Instance().PatternFileExists(*record);
}

namespace StructuralChecks {

void SortFirstTwo(COmnifontCharRecognizer& r) {
    Checks* checks = r.StructuralChecks();
    const std::vector<CRecVariant>& v = r.Variants();
    if (!(r.Mode() & OCR_StructDifSort) || !checks || v.size() < 2) return;
    if ((v[0].flags | v[1].flags) & RVF_Marks) return;
    const bool punctuation = (r.TextType() & 1u) && OmnifontSets::IsPunctuationPairFirst(v[0].grapheme) &&
                             OmnifontSets::IsPunctuationPairFirst(v[1].grapheme);
    if (!punctuation) {
        if (v[1].weight < 11 || v[0].weight < 13) return;
        const int d = v[0].weight - v[1].weight;
        if ((v[0].flags & RVF_CEstimate) && !(v[1].flags & RVF_CEstimate)) {
            if (d > 10) return;
        } else if (!((v[0].flags & RVF_OEstimate) && (v[1].flags & RVF_OEstimate) && v[0].o[1] > v[1].o[1])) {
            if (d > 30) return;
        }
    }
    const bool restricted = (r.Mode() & OCR_OnlyDoubtful) != 0;
    const int32_t preferred = restricted && r.BestVariant().weight >= 30 ? r.BestVariant().grapheme : 0;
    checks->SortFirstTwo(r, restricted, preferred, v[0].weight);
}

void Approve(COmnifontCharRecognizer& r) {
    Checks* checks = r.StructuralChecks();
    std::vector<CRecVariant>& v = r.Variants();
    if (!(r.Mode() & OCR_StructApproval) || !checks || v.empty()) return;
    const bool bonus = setupUseStructApprovalBonus2->Get();
    const bool penalty = setupUseStructRejectPenalty->Get();
    const bool onlyFirst = setupUseStructBonusOnlyForFirstVar2->Get();
    if (!bonus && !penalty) return;

    const CRecVariant& best = r.BestVariant();
    const bool sure = (v[0].grapheme == best.grapheme && best.weight >= 45) ||
                      ((v[0].flags & RVF_OEstimate) && v[0].o[1] < 300 && (v[0].flags & RVF_REstimate) &&
                       v[0].r[1] < 400 && !(r.Options() & 4u));
    if ((r.Mode() & OCR_OnlyDoubtful) && sure) return;
    if (onlyFirst && v[0].grapheme == r.KnownGrapheme() && !sure) return;

    bool judged = false, approved = false;
    const size_t count = onlyFirst ? 1 : v.size();
    for (size_t i = 0; i < count && i < v.size(); ++i) {
        const Checks::EPattern pattern = checks->FindPattern(v[i].grapheme);
        const bool judge = pattern != Checks::EPattern::None && (pattern == Checks::EPattern::Enabled || bonus) &&
                           !judged && (!(v[i].flags & RVF_Structural) || onlyFirst);
        if (judge) {
            judged = true;
            switch (checks->Apply(r, int(i))) {
                case Checks::EDecision::Rejected:
                    if (penalty) v[i].weight = SaturatedWeight(v[i].weight, -10);
                    if (onlyFirst)
                        for (size_t k = i + 1; k < v.size(); ++k)
                            v[k].weight = std::min(v[k].weight, SaturatedWeight(v[k - 1].weight, -1));
                    break;
                case Checks::EDecision::Approved:
                    if (bonus) {
                        v[i].weight = SaturatedWeight(v[i].weight, 1);
                        approved = true;
                    }
                    break;
                case Checks::EDecision::DontKnow:
                    break;
            }
        }
        if (approved && bonus) v[i].weight = SaturatedWeight(v[i].weight, -1);
        if (i > 0) v[i].weight = std::min(v[i].weight, SaturatedWeight(v[i - 1].weight, -1));
    }
}

bool CheckMerge(COmnifontCharRecognizer& r) {
    Checks* checks = r.StructuralChecks();
    const std::vector<CRecVariant>& v = r.Variants();
    if (!(r.Mode() & OCR_MergeCheck) || v.empty()) return false;
    const CRecVariant& best = r.BestVariant();
    const bool doubtful = v[0].grapheme == Graphemes().m ||
                          !((v[0].flags & RVF_OEstimate) && v[0].o[1] < 300 && best.grapheme == v[0].grapheme &&
                            best.weight >= 45);
    if ((r.Mode() & OCR_OnlyDoubtful) && !doubtful) return false;
    if (v[0].grapheme == r.KnownGrapheme() && doubtful) return false;
    if (!checks) return false;
    const std::string module = "check_merge_" + GetGraphemeName(v[0].grapheme).ToUtf8();
    return checks->RunBoolean(r, module.c_str(), "проверить_графему", true).value_or(false);
}

void CheckComma(COmnifontCharRecognizer& r) {
    const std::vector<CRecVariant>& v = r.Variants();
    const auto it = std::find_if(v.begin(), v.end(), [](const CRecVariant& x) { return !(x.flags & RVF_Minus); });
    if (it == v.end() || it->grapheme != Graphemes().comma) return;
    if (it == v.begin() && it->grapheme == r.KnownGrapheme()) return;
    const CRLEImage& raster = r.Metric().GetImage();
    const int64_t w = raster.GetWidth(), h = raster.GetHeight();
    if (h <= 4) return;
    if (3 * w < 2 * h) {
        r.SetCommaVerdict(true);
        return;
    }
    Checks* checks = r.StructuralChecks();
    if (!(r.Mode() & OCR_CommaProgram) || !checks) return;
    bool verdict = false;
    if (!CatchProgramError([&] {
            if (auto result = checks->RunBoolean(r, "check_comma", "красивая_запятая", false)) verdict = *result;
            else verdict = r.CommaVerdict();
        }))
        verdict = false;
    r.SetCommaVerdict(verdict);
}

void CheckOne(COmnifontCharRecognizer& r) {
    const std::vector<CRecVariant>& v = r.Variants();
    if (v.empty() || v[0].grapheme != Graphemes().one || v[0].grapheme == r.KnownGrapheme() || (r.Options() & 1u))
        return;
    if (r.Mode() & OCR_OneProgram) {
        Checks* checks = r.StructuralChecks();
        if (!checks) return;
        std::optional<bool> result;
        if (CatchProgramError([&] { result = checks->RunBoolean(r, "HelveticOne", "красивая_единица", false); })) {
            if (result) r.SetOneVerdict(*result);
            return;
        }
    }
    const auto t = std::find_if(v.begin(), v.end(), [](const CRecVariant& x) { return x.grapheme == Graphemes().tMinus; });
    r.SetOneVerdict(!(t != v.end() && t->weight > 30) && BuiltInOneTest(r.Metric().GetImage()));
}

bool BuiltInOneTest(const CRLEImage& raster) {
    if (raster.IsEmpty()) return false;
    const int w = raster.GetWidth(), h = raster.GetHeight();
    if (w < 6 || 5 * w < h) return false;
    const int64_t k = w >= h ? 2 : (3 * w <= h ? 4 : 3);
    if (k * Black(raster, 0, w / 2, 0, h) > Black(raster, (w + 1) / 2, w, 0, h)) return false;
    if (2 * Black(raster, 0, w / 2, (h + 1) / 2, h) > Black(raster, 0, w / 2, 0, h / 2)) return false;
    const int u = Extent(raster, 0, h / 2).first;
    const auto [l0, l1] = Extent(raster, (h + 1) / 2, h);
    return l0 - u >= l1 - l0;
}

SRowGaps RowGaps(const CRLEImage& raster) {
    SRowGaps gaps;
    if (raster.IsEmpty()) return gaps;
    const int h = raster.GetHeight();
    std::vector<bool> empty(size_t(std::max(h, 0)));
    const uint32_t* p = raster.GetRunData();
    for (int y = 0; y < h; ++y) {
        empty[size_t(y)] = *p == RLE_LINE_END;
        while (*p++ != RLE_LINE_END) {
        }
    }
    int first = 0, last = h - 1;
    while (first < h && empty[size_t(first)]) ++first;
    while (last > first && empty[size_t(last)]) --last;
    // Margins above the first and below the last ink row are no gaps.
    for (int y = first + 1; y < last; ++y)
        if (empty[size_t(y)]) (y < h / 2 ? gaps.upper : gaps.lower) = true;
    return gaps;
}

void CheckExclamation(COmnifontCharRecognizer& r) {
    std::vector<CRecVariant>& v = r.Variants();
    const CNamed& g = Graphemes();
    if (v.size() < 2 || g.exclamation < 0 || v[0].grapheme != g.exclamation || v[0].grapheme == r.KnownGrapheme())
        return;
    const SRowGaps gaps = RowGaps(r.Metric().GetImage());
    if (gaps.lower) return;
    CRecVariant mark = v[0];
    v.erase(v.begin());
    if (gaps.upper) {
        const auto letter = std::find_if(v.begin(), v.end(), [&](const CRecVariant& x) { return x.grapheme == g.i; });
        if (letter != v.end() && letter != v.begin()) {
            CRecVariant moved = *letter;
            moved.weight = std::max(moved.weight, mark.weight);
            v.erase(letter);
            v.insert(v.begin(), moved);
        }
    }
    mark.weight = SaturatedWeight(v[0].weight, -1);
    const auto at = std::find_if(v.begin() + 1, v.end(), [&](const CRecVariant& x) { return x.weight < mark.weight; });
    v.insert(at, mark);
}

void CheckLetterOrDigit(COmnifontCharRecognizer& r) {
    if (!(r.TextType() & (1u << 14)) || !(r.Mode() & OCR_LetterOrDigitProgram)) return;
    std::vector<CRecVariant>& v = r.Variants();
    const auto it = std::find_if(v.begin(), v.end(), [](const CRecVariant& x) { return x.grapheme == Graphemes().O; });
    Checks* checks = r.StructuralChecks();
    if (it == v.end() || !checks) return;
    const size_t index = size_t(it - v.begin());
    const std::optional<int> result = checks->RunFixed(r, "letter_or_digit", "буква_или_цифра", true);
    if (!result) return;
    switch (*result) {
        case 0:
            break;
        case 1:
            MRW_ASSERT(Graphemes().ocra0 >= 0);
            v[index].grapheme = Graphemes().ocra0;
            break;
        case 2:
            MRW_ASSERT(Graphemes().ocrbOU >= 0);
            v[index].grapheme = Graphemes().ocrbOU;
            break;
        default:
            MRW_INTERNAL_ERROR();
    }
    NormalizeVariants(v, COmnifontCharRecognizer::kMinimalVariantWeight);
}

}  // namespace StructuralChecks
