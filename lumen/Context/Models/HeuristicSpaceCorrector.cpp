/*
 * Settles the spaces of a line by writing two exclusive flags into its words. One path goes by the
 * letters alone and glues words at joining signs. The other measures the gaps between letter
 * boxes, drops the outliers and puts every adjacent pair to Context::BindAdjacentWords. Both
 * record their results through RemoveSpaceAfter and ConfirmSpaceAfter, so a later answer replaces
 * an earlier one. The gap path reads the first and last letter of words, so it needs variants that
 * are not empty.
 */
#include "lumen/Context/Models/HeuristicSpaceCorrector.h"

#include <cmath>
#include <limits>

#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {
namespace {

using LineFrag::CContextVariant;

// ASCII digits only; digits of other scripts do not count.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Every alternative of the letter is a digit.
bool AllDigits(const CContextVariant& v, int letter)
{
    const char16_t* t = v.Letters[letter].Text;
    // Without this test an empty letter would pass the loop and count as digits.
    if (t == nullptr || *t == 0) return false;
    for (; *t != 0; ++t)
        if (!IsDigit(*t)) return false;
    return true;
}

// Every alternative is a slash, a hyphen, a dash or a plus, or one of them is an apostrophe.
bool IsJoiningLetter(const CContextVariant& v, int letter)
{
    static const char16_t joining[] = {u'/', u'-', u'\u2014', u'+', 0};
    const char16_t* t = v.Letters[letter].Text;
    if (t == nullptr || *t == 0) return false;
    bool all = true;
    for (const char16_t* c = t; *c != 0; ++c) {
        // One apostrophe settles it whatever the other alternatives are: "'," joins, while "-,"
        // does not.
        if (*c == u'\'') return true;
        if (std::char_traits<char16_t>::find(joining, 4, *c) == nullptr) all = false;
    }
    return all;
}

int32_t GapAfter(const std::vector<SSpaceWord>& words, size_t i, const Context::IBindingArcs& arcs)
{
    const CContextVariant& l = *words[i].variant;
    const CContextVariant& r = *words[i + 1].variant;
    return arcs.Box(r.Letters[0].Arc).left - arcs.Box(l.Letters[l.Length - 1].Arc).right;
}

}  // namespace

void RemoveSpaceAfter(SSpaceWord& word) noexcept
{
    word.flags[0] |= SW_JoinNext;
    word.flags[1] &= uint8_t(~SW_KeepSpace);
}

void ConfirmSpaceAfter(SSpaceWord& word) noexcept
{
    word.flags[0] &= uint8_t(~SW_JoinNext);
    word.flags[1] |= SW_KeepSpace;
}

bool IsSpaceInDoubt(const SSpaceWord& word) noexcept
{
    // Confirmation is tested first, so it outranks both the join flag and a doubtful cut.
    if ((word.flags[1] & SW_KeepSpace) != 0) return false;
    if ((word.flags[0] & SW_JoinNext) != 0) return true;
    return word.doubtfulBoundaryAfter;
}

void GlueJoiningPunctuation(std::vector<SSpaceWord>& words)
{
    for (size_t i = 0; i < words.size(); ++i) {
        const CContextVariant& v = *words[i].variant;
        if (v.Length < 2) continue;
        // A fixed boundary has to be marked on both of its words, as each of the two checks reads
        // only its own word's link.
        if ((words[i].rightLink & WL_FixedBoundary) == 0 && i + 1 < words.size() && IsJoiningLetter(v, v.Length - 1))
            RemoveSpaceAfter(words[i]);
        if ((words[i].leftLink & WL_FixedBoundary) == 0 && i > 0 && IsJoiningLetter(v, 0)) RemoveSpaceAfter(words[i - 1]);
    }
}

int32_t MeasureWordGaps(const std::vector<SSpaceWord>& words, int32_t low, int32_t high, double& deviation,
                        const Context::IBindingArcs& arcs)
{
    int64_t sum = 0, squares = 0, n = 0;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        const int64_t g = GapAfter(words, i, arcs);
        if (g < low || g > high) continue;
        sum += g;
        squares += g * g;
        ++n;
    }
    if (n < 1) MRW_INTERNAL_ERROR();
    // Integer division truncates, so half of n is added away from zero first: 93 over 4 gaps gives
    // 95 / 4 = 23, and -5 over 2 gives -6 / 2 = -3.
    const int64_t mean = sum > 0 ? (sum + n / 2) / n : (sum - n / 2) / n;
    deviation = 0;
    if (n > 1) {
        const double variance = (double(squares) - double(sum) * double(sum) / double(n)) / double(n - 1);
        if (variance > 0) deviation = std::sqrt(variance);
    }
    return int32_t(mean);
}

void CorrectSpacesHeuristically(std::vector<SSpaceWord>& words, const Context::SBindingLanguage& language,
                                const Context::IBindingArcs& arcs)
{
    if (words.size() < 2) return;
    double deviation = 0;
    int32_t mean = MeasureWordGaps(words, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                   deviation, arcs);
    if (deviation > 0) {
        // At least one gap lies within one sample deviation of the exact mean, and the extra 1 on
        // each side covers the rounding of mean, so the second measure cannot run out of gaps.
        // Mean 23 with deviation 24.51 gives -3 to 49, which drops a gap of 60.
        const double low = std::floor(double(mean) - deviation) - 1, high = std::ceil(double(mean) + deviation) + 1;
        mean = MeasureWordGaps(words, int32_t(low), int32_t(high), deviation, arcs);
    }
    // Touching or overlapping words can bring the mean to zero or below; the binding gets at least
    // 1.
    if (mean < 1) mean = 1;
    const int count = int(words.size());
    auto decide = [&](int i) {
        Context::SBindingRequest q;
        q.left = words[size_t(i)].variant;
        q.right = words[size_t(i + 1)].variant;
        q.width = words[size_t(i)].referenceSize;
        if (i > 0) {
            const CContextVariant& before = *words[size_t(i - 1)].variant;
            q.digitsBefore = AllDigits(before, before.Length - 1);
        }
        if (i + 2 < count) q.digitsAfter = AllDigits(*words[size_t(i + 2)].variant, 0);
        q.space = mean;
        q.lastWord = count - 1;
        q.correction = deviation;
        switch (Context::BindAdjacentWords(q, language, arcs)) {
        case Context::BD_Bind: RemoveSpaceAfter(words[size_t(i)]); break;
        case Context::BD_Keep: ConfirmSpaceAfter(words[size_t(i)]); break;
        // The flags stay as they were, including what the forward pass wrote.
        case Context::BD_Undecided: break;
        default: MRW_INTERNAL_ERROR();
        }
    };
    for (int i = 0; i <= count - 2; ++i) decide(i);
    for (int i = count - 2; i >= 0; --i) decide(i);
}

}  // namespace Models
