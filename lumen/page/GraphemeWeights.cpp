#include "lumen/page/GraphemeWeights.h"

#include <algorithm>
#include <mutex>
#include <tuple>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

auto KeyOf(const CGraphemeWeightRecord& r) { return std::tuple(r.Measure, r.Spare, r.Grapheme, r.Variant); }

}  // namespace

bool IsValidGraphemeWeightTable(const CGraphemeWeightRecord* records, int count) {
    for (int i = 0; i < count; ++i) {
        const CGraphemeWeightRecord& r = records[i];
        if (r.Grapheme < 0 || r.Grapheme >= GraphemeIdsCount || !IsDefinedGrapheme(r.Grapheme) || r.Variant < -1)
            return false;
        if (i == 0) continue;
        const CGraphemeWeightRecord& p = records[i - 1];
        if (KeyOf(p) >= KeyOf(r)) return false;
        if (p.Measure == r.Measure && p.Spare == r.Spare && p.Grapheme == r.Grapheme &&
            (p.Variant == -1 || r.Variant == -1))
            return false;
    }
    return true;
}

std::optional<CGraphemeWeightClass> FindGraphemeWeightClass(const CGraphemeWeightRecord* records, int count,
                                                            int32_t g, int32_t v, int32_t m, int32_t s) {
    const CGraphemeWeightRecord* end = records + count;
    const auto exact = std::upper_bound(records, end, std::tuple(m, s, g, v),
                                        [](const auto& key, const CGraphemeWeightRecord& r) { return key < KeyOf(r); });
    auto value = [](const CGraphemeWeightRecord& r) { return CGraphemeWeightClass{r.Class, r.Low, r.Middle, r.High}; };
    if (exact != records && KeyOf(exact[-1]) == std::tuple(m, s, g, v)) return value(exact[-1]);
    const auto any = std::upper_bound(records, end, std::tuple(m, s, g), [](const auto& key, const CGraphemeWeightRecord& r) {
        return key < std::tuple(r.Measure, r.Spare, r.Grapheme);
    });
    if (any != records && any[-1].Measure == m && any[-1].Spare == s && any[-1].Grapheme == g && any[-1].Variant == -1)
        return value(any[-1]);
    return std::nullopt;
}

std::optional<CGraphemeWeightClass> FindGraphemeWeightClass(int32_t g, int32_t v, int32_t m, int32_t s) {
    static std::once_flag checked;
    std::call_once(checked, [] {
        if (!IsValidGraphemeWeightTable(kGraphemeWeightRecords, kGraphemeWeightRecordCount)) MRW_INTERNAL_ERROR();
    });
    return FindGraphemeWeightClass(kGraphemeWeightRecords, kGraphemeWeightRecordCount, g, v, m, s);
}

int GradeLetterWeight(const std::optional<CGraphemeWeightClass>& e, int x) {
    if (!e || e->Class == 0) return 0;
    if (e->Class == 1) return 100;
    if (x >= e->High) return -100;
    if (x <= e->Low) return 100;
    if (x > e->Middle) return -100 * (x - e->Middle) / (e->High - e->Middle);
    return 100 * (e->Middle - x) / (e->Middle - e->Low);
}

}  // namespace Lumen
