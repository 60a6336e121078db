#include "lumen/VidOvide/classifiers/SidePasses.h"

#include <algorithm>
#include <vector>

#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizerSets.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/SubstitutionTable.h"

namespace {

struct CMetrics {
    int64_t w, h, y, H;
};

CMetrics MetricsOf(const COmnifontCharRecognizer& r) {
    const CMetricImage& m = r.Metric();
    return {m.GetImage().GetWidth(), m.GetImage().GetHeight(), m.GetBaseLine(), m.GetLetterHeight()};
}

int DashGrapheme() {
    static const int id = OmnifontSets::GraphemeOrNone("-");
    return id;
}

void StylePass(COmnifontCharRecognizer& r, uint32_t form, const CMetrics& m) {
    std::vector<CRecVariant> styled;
    r.ClassifyRaster(form, styled);
    std::stable_sort(styled.begin(), styled.end(),
                     [](const CRecVariant& a, const CRecVariant& b) { return a.weight > b.weight; });
    const bool confident = 2 * m.h > m.H && 2 * m.y > m.H && !styled.empty() && styled[0].weight >= 50 &&
                           3 * m.w > m.h && 3 * m.h > m.w;
    if (!confident && r.OmnifontBase())
        r.OmnifontBase()->CompareAllStyled(r.Features(), r.Graph(), form, (r.Mode() & OCR_PositionCorrection) != 0,
                                           styled);
    r.FilterByAlphabet(styled);
    std::erase_if(styled, [&](const CRecVariant& v) { return OmnifontSets::IsFormExcluded(v.grapheme, form); });
    NormalizeVariants(styled, r.MinimalWeight());
    if (styled.size() >= 2 && r.AreCloseForDifSort(styled)) r.SortByDifPatterns(styled);

    std::vector<CRecVariant>& list = r.Variants();
    std::vector<CRecVariant> merged;
    merged.reserve(list.size() + styled.size());
    bool equal = false;
    size_t i = 0;
    for (const CRecVariant& s : styled) {
        for (; i < list.size() && list[i].weight >= s.weight; ++i) {
            if (list[i].weight == s.weight) equal = true;
            merged.push_back(list[i]);
        }
        merged.push_back(s);
    }
    merged.insert(merged.end(), list.begin() + std::ptrdiff_t(i), list.end());
    if (equal)
        for (size_t k = 1; k < merged.size(); ++k)
            merged[k].weight = std::min(merged[k].weight, SaturatedWeight(merged[k - 1].weight, -1));
    list.swap(merged);
}

}  // namespace

namespace SidePasses {

void StylePasses(COmnifontCharRecognizer& r) {
    constexpr uint32_t kUnstyledTypes = (1u << 5) | (1u << 6) | (1u << 10) | (1u << 13) | (1u << 14) | (1u << 15) |
                                        (1u << 16) | (1u << 17) | (1u << 24);
    if (r.TextType() & kUnstyledTypes) return;
    if (!(r.Mode() & (OCR_RaisedStyle | OCR_LoweredStyle))) return;
    const CMetrics m = MetricsOf(r);
    if (10 * m.h > 13 * m.H) return;
    if ((r.Mode() & OCR_RaisedStyle) && m.y - m.h > m.H / 3) {
        StylePass(r, RVF_Plus, m);
        return;
    }
    if ((r.Mode() & OCR_LoweredStyle) && m.y <= 2 * m.H / 3) StylePass(r, RVF_Minus, m);
}

void AddRelatedGraphemes(COmnifontCharRecognizer& r) {
    if (!(r.Mode() & OCR_AddRelated)) return;
    const CMetrics m = MetricsOf(r);
    const bool dash = m.y > m.h && 3 * m.h <= 4 * m.w && m.y < m.H && 3 * m.h < m.H;
    const uint32_t mask = r.ExclusionMask();
    const int dashGrapheme = DashGrapheme();
    std::vector<CRecVariant>& list = r.Variants();
    const size_t present = list.size();
    for (size_t i = 0; i < present; ++i) {
        const CRecVariant source = list[i];
        if (source.weight <= COmnifontCharRecognizer::kMinimalVariantWeight) break;
        int grapheme = source.grapheme;
        if (OmnifontSets::IsBullet(grapheme) && OmnifontSets::BulletRepresentative() >= 0)
            grapheme = OmnifontSets::BulletRepresentative();
        for (const CSubstitution& e : r.ConfusionTable().Range(grapheme)) {
            if (e.flags & mask) continue;
            const uint32_t form = ((e.flags & 0x800u) ? RVF_Minus : 0u) | ((e.flags & 0x400u) ? RVF_Plus : 0u);
            if (form != (source.flags & RVF_Marks)) continue;
            if (e.target == dashGrapheme && !(e.flags & 0x3000u) && !dash) continue;
            if (!r.Alphabet().Has(e.target)) continue;
            CRecVariant v;
            v.flags = RVF_MarkI | ((e.flags & 0x1000u) ? RVF_Plus : 0u) | ((e.flags & 0x2000u) ? RVF_Minus : 0u);
            v.grapheme = e.target;
            v.f = source.f;
            v.weight = SaturatedWeight(source.weight, e.cost);
            list.push_back(v);
        }
    }
    NormalizeVariants(list, COmnifontCharRecognizer::kMinimalVariantWeight);
}

bool IsWeakAndSmall(const COmnifontCharRecognizer& r) {
    const std::vector<CRecVariant>& list = r.Variants();
    bool weak = list.empty();
    if (!weak) {
        const CRecVariant& v = list[0];
        weak = v.weight < 20 ||
               (v.weight < 30 && (!(v.flags & RVF_OEstimate) || v.o[1] >= COmnifontPatterns::kMaxDistance)) ||
               (v.flags & RVF_Marks) != 0;
    }
    if (!weak) return false;
    const CMetrics m = MetricsOf(r);
    // Without a letter height nothing can be judged small.
    if (m.H <= 0) return false;
    return 100 * std::min(m.w, m.h) / m.H <= 40 && 100 * m.h / m.H <= 60;
}

void PunctuationByPosition(COmnifontCharRecognizer& r) {
    const COmnifontPatterns* base = r.OmnifontBase();
    if (!base) return;
    std::vector<CRecVariant>& list = r.Variants();
    const auto& table = OmnifontSets::PunctuationPairs();
    for (size_t k = table.size(); k-- > 0;) {
        const OmnifontSets::CPunctuationPair& pair = table[k];
        if (pair.first < 0 || !base->HasPatterns(pair.first)) continue;
        const COmnifontMatch match = base->GetPositionDistance(pair.first, r.Features(), r.Graph());
        const int weight = base->PositionWeight(match.distance);
        if (weight == 0) continue;
        auto make = [&](int grapheme, int w) {
            CRecVariant v;
            v.flags = RVF_PEstimate;
            v.grapheme = grapheme;
            v.weight = SaturatedWeight(w);
            v.p[0] = int16_t(std::clamp<int32_t>(match.distance, INT16_MIN, INT16_MAX));
            v.p[1] = -1;
            return v;
        };
        if (pair.second < 0) {
            AddVariantInOrder(list, make(pair.first, weight));
            continue;
        }
        auto found = std::find_if(list.begin(), list.end(), [&](const CRecVariant& v) {
            return (v.flags & RVF_OEstimate) && (v.grapheme == pair.first || v.grapheme == pair.second);
        });
        const bool secondFirst = found != list.end() && found->grapheme == pair.second;
        AddVariantInOrder(list, make(pair.first, secondFirst ? weight - pair.delta : weight));
        AddVariantInOrder(list, make(pair.second, secondFirst ? weight : weight - pair.delta));
    }
}

}  // namespace SidePasses
