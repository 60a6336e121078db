#include "lumen/LineFrag/ImageRecognizer.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {
namespace {

// A fixed set of graphemes named in a space-separated list.
class CNamedSet {
public:
    void FromString(const char* names)
    {
        std::istringstream in(names);
        std::string name;
        while (in >> name) m_ids.push_back(GetGraphemeByName(name.c_str()));
        std::sort(m_ids.begin(), m_ids.end());
    }
    bool Has(int id) const noexcept { return std::binary_search(m_ids.begin(), m_ids.end(), id); }

private:
    std::vector<int> m_ids;
};

struct SGraphemes {
    int unknown, stroke2, stroke3, dash, verticalDash, period, comma;
    CNamedSet graphic, protectedSigns, twoStroke, threeStroke;

    SGraphemes()
        : unknown(GetGraphemeByName("UNKNOWN")), stroke2(GetGraphemeByName("||")),
          stroke3(GetGraphemeByName("|||")), dash(GetGraphemeByName("-")),
          verticalDash(GetGraphemeByName("g_=")), period(GetGraphemeByName(".")),
          comma(GetGraphemeByName(","))
    {
        graphic.FromString(
            "black_triangle_up white_triangle_up black_triangle_down white_triangle_down "
            "black_diamond white_diamond black_circle white_circle bullseye black_square "
            "white_square black_star white_star black_triangle_right white_triangle_right "
            "black_triangle_left white_triangle_left black_diamond_x tick");
        // Cyrillic capitals by their Windows-1251 names: EN, I, PE, TSE; SHA, SHCHA.
        twoStroke.FromString("n U u1 \xCD \xC8 \xCF \xD6");
        threeStroke.FromString("m \xD8 \xD9");
        protectedSigns.FromString("\" \"1 % TM ii: i:i: i: prm c/o IJ ij << >> 1of2 1of4 3of4 "
                                  "1of8 3of8 5of8 7of8 l.l");
    }
    // The stroke a letter is read as, or 0.
    int StrokeOf(int g) const noexcept
    {
        if (twoStroke.Has(g)) return stroke2;
        if (threeStroke.Has(g)) return stroke3;
        return 0;
    }
};

const SGraphemes& G()
{
    static const SGraphemes g;
    return g;
}

int Interpolate(int x, const int (&xs)[3], const int (&ys)[3])
{
    if (x <= xs[0]) return ys[0];
    for (int i = 1; i < 3; ++i)
        if (x <= xs[i]) return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
    return ys[2];
}

int StrengthBonus(int strength)
{
    switch (strength) {
    case 0: return 0;
    case 1: return 20;
    case 2: return 50;
    default: MRW_INTERNAL_ERROR();
    }
}

constexpr uint32_t LevelA = 9, LevelB = 12;

void SetLevel(CRecVariant& v, uint32_t shift, int level)
{
    v.packed = (v.packed & ~(7u << shift)) | (static_cast<uint32_t>(level) << shift);
}

}  // namespace

int WidthQuality(int pictureWidth, int lineHeight, bool japaneseTranslation)
{
    if (lineHeight <= 0) return 256;
    const int x = static_cast<int>(static_cast<int64_t>(pictureWidth) * 100 / lineHeight);
    static constexpr int xsN[3] = {0, 100, 500}, ysN[3] = {256, 256, 976};
    static constexpr int xsJ[3] = {9, 100, 500}, ysJ[3] = {256, 256, 2256};
    return japaneseTranslation ? Interpolate(x, xsJ, ysJ) : Interpolate(x, xsN, ysN);
}

int RaiseWeightByQuality(int weight, int quality)
{
    if (quality <= 256) return weight;
    int numerator = (55 - weight) * 256;
    if (numerator > 0) numerator += quality - 1;
    return 55 - numerator / quality;
}

int CompareArcs(const SArcRank& a, const SArcRank& b)
{
    const int d = (a.quality + StrengthBonus(a.targetStrength)) - (b.quality + StrengthBonus(b.targetStrength));
    if (d != 0) return d;
    return b.targetLeftX - a.targetLeftX;
}

int ConfidenceLevelA(const CRecVariant& v) noexcept { return static_cast<int>((v.packed >> LevelA) & 7); }
int ConfidenceLevelB(const CRecVariant& v) noexcept { return static_cast<int>((v.packed >> LevelB) & 7); }

void SetConfidenceLevels(CShortRecResult& list)
{
    const int unknown = G().unknown;
    for (int i = 0; i < list.Count(); ++i) {
        CRecVariant& v = list[i];
        int a = 4, b = 4;
        if (v.grapheme == unknown || v.weight < 15) a = 1;
        if (v.weight >= 15 && v.weight <= 34) {
            b = 1;
            if (v.Marks() != 0) a = std::min(a, 2);
        }
        SetLevel(v, LevelA, a);
        SetLevel(v, LevelB, b);
    }
}

bool IsReserveConfident(const CShortRecResult& list, const CRecVariant& reserve)
{
    if (reserve.weight > 44) return true;
    return reserve.weight > 29 && !list.IsEmpty() && list[0].weight > 44 &&
           list[0].grapheme == reserve.grapheme;
}

void CleanVariants(CShortRecResult& list, int spannedCount, bool maySkipUnknown)
{
    const SGraphemes& g = G();
    const bool skip = list.FindIndex(g.unknown) >= 0 ||
                      (!list.IsEmpty() && list[0].weight > 44 && !g.graphic.Has(list[0].grapheme) &&
                       maySkipUnknown);
    if (!skip) {
        CRecVariant u;
        u.grapheme = g.unknown;
        u.flags = RVF_MarkI;
        if (list.IsEmpty()) {
            u.weight = 10;
            list.Insert(u);
        } else if (list.Count() == CShortRecResult::Capacity) {
            u.weight = static_cast<int16_t>(std::min<int>(list[7].weight, 10));
            list[7] = u;
        } else {
            u.weight = static_cast<int16_t>(std::min<int>(list[list.Count() - 1].weight - 1, 10));
            list.Insert(u);
        }
    }

    // One stroke variant at most: the first.
    int s = -1;
    for (int i = 0; i < list.Count();) {
        const int gr = list[i].grapheme;
        if (gr == g.stroke2 || gr == g.stroke3) {
            if (s < 0) {
                s = i++;
                continue;
            }
            list.RemoveAt(i);
            continue;
        }
        ++i;
    }
    for (int i = 0; i < list.Count(); ++i) list[i].unused = 0;
    if (s < 0) return;

    const int sg = list[s].grapheme;
    const int ws = list[s].weight;
    for (int i = 0; i < list.Count(); ++i) {
        if (i == s || g.StrokeOf(list[i].grapheme) != sg) continue;
        const int wv = list[i].weight;
        if (spannedCount < 1 && wv > 49) {
            list.RemoveAt(s);
            return;
        }
        if (wv > ws) {
            MRW_ASSERT(i < s);
            for (int j = list.Count() - 1; j > s; --j)
                if (g.StrokeOf(list[j].grapheme) == sg) list.RemoveAt(j);
            return;
        }
        list[i].unused = 1;  // reads as the same strokes
    }
}

bool IsDashVariant(const CShortRecResult& list, bool verticalText)
{
    const SGraphemes& g = G();
    const int d = list.FindIndex(verticalText ? g.verticalDash : g.dash);
    if (d < 0) return false;
    if (d == 0) return true;
    const int first = list[0].grapheme;
    if (first == g.period || first == g.comma) return false;
    const int wd = list[d].weight;
    return wd > 29 && (list[0].weight - wd < 11 || g.graphic.Has(first));
}

bool AddOuterVariant(CShortRecResult& list, int grapheme, int weight, int widthQuality,
                     int targetStrength)
{
    const SGraphemes& g = G();
    CRecVariant v;
    v.grapheme = grapheme;
    v.flags = RVF_MarkM;
    int w = RaiseWeightByQuality(weight, widthQuality);
    const int w0 = list.IsEmpty() ? 0 : list[0].weight;
    const int g0 = list.IsEmpty() ? 0 : list[0].grapheme;
    int d = w - w0;
    if (d == 0) {
        --w;
        d = -1;
    }
    bool raised = false;
    if (w0 > 29 && d >= 0 && grapheme != g0 && g.StrokeOf(g0) != grapheme &&
        (targetStrength == 0 || g.protectedSigns.Has(g0))) {
        const int k = std::min(d, 45 - w0);
        if (k > 0) {
            list.AddToWeights(static_cast<int16_t>(k));
            raised = true;
        }
        w = list[0].weight - 1;
    }
    v.weight = static_cast<int16_t>(w);
    list.Insert(v);
    return raised;
}

int StoredStructuralDecision(const CRecVariant& v) noexcept
{
    if (v.flags & RVF_Structural) return static_cast<int>(v.StructuralKind());
    return 1;
}

}  // namespace LineFrag
