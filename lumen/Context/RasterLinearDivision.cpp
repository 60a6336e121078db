// The division expert: two readings that differ only in whether a stretch of the image is two
// letters ("r" "n") or one ("m") are looked up in a table of known divisions, and the structural
// comparison written for that pair of readings decides between them on the image.
#include "lumen/Context/RasterExperts.h"

#include <climits>
#include <functional>
#include <optional>

#include "lumen/Context/DiffComparator.h"
#include "lumen/LineFrag/DivisionPatternHook.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/GraphemeClasses.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/page/GraphBound.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace Context::Raster {

namespace {

constexpr int kAnyClass = 8;
constexpr size_t kRuleCount = 45;

// A wildcard on either side is enough, so the relation is not transitive: 3 matches 8 and 8
// matches 5, yet 3 does not match 5. Do not sort or group keys by it.
bool ClassesMatch(int a, int b) noexcept { return a == b || a == kAnyClass || b == kAnyClass; }

// The key with each grapheme, up to the first absent one, taken to its stick class.
SDivisionKey WithStickClasses(const SDivisionKey& key, const Lumen::CGraphemeClasses& sticks)
{
    SDivisionKey mapped = key;
    for (int32_t& g : mapped.graphemes) {
        // A grapheme of 0 ends a shorter key. It must stay 0, because KeysMatch compares all three
        // slots and tells key lengths apart by those zeros. Border classes are left unmapped.
        if (g == 0) break;
        g = sticks.GetClass(g);
    }
    return mapped;
}

SDivisionMatch Search(const std::vector<SDivisionRule>& rules, const SDivisionKey& a, const SDivisionKey& b,
                      const Lumen::CGraphemeClasses* sticks)
{
    auto map = [&](const SDivisionKey& k) { return sticks != nullptr ? WithStickClasses(k, *sticks) : k; };
    const SDivisionKey ka = map(a), kb = map(b);
    // Rules are tried in table order and the first that fits wins. The returned pointer refers
    // into rules, so that vector must outlive the match and stay unmodified while it is used.
    for (const SDivisionRule& rule : rules) {
        const SDivisionKey first = map(rule.first), second = map(rule.second);
        const bool aFirst = KeysMatch(ka, first);
        if (aFirst && KeysMatch(kb, second)) return {&rule, false};
        // The crossed order: a fits the rule's second key and b its first, so the sign of the
        // rule's answer must be turned later.
        if (!aFirst && KeysMatch(ka, second) && KeysMatch(kb, first)) return {&rule, true};
    }
    return {};
}

}  // namespace

bool KeysMatch(const SDivisionKey& a, const SDivisionKey& b) noexcept
{
    for (int i = 0; i < 3; ++i)
        if (a.graphemes[i] != b.graphemes[i]) return false;
    for (int c = 0; c < 2; ++c)
        for (int side = 0; side < 2; ++side)
            if (!ClassesMatch(a.cuts[c][side], b.cuts[c][side])) return false;
    return true;
}

std::vector<SDivisionRule> BuildDivisionRules(const Lumen::CDivisionRuleRows& rows)
{
    if (rows.size() != kRuleCount) MRW_INTERNAL_ERROR();
    std::vector<SDivisionRule> rules;
    rules.reserve(rows.size());
    for (const Lumen::SDivisionRuleRow& row : rows) {
        SDivisionRule rule;
        rule.first.graphemes[0] = row.pair[0];
        rule.first.graphemes[1] = row.pair[1];
        // The pair's one cut accepts whatever border classes the image gave. The merged key has a
        // single grapheme and so no cut to fill in.
        rule.first.cuts[0][0] = rule.first.cuts[0][1] = kAnyClass;
        rule.second.graphemes[0] = row.merged;
        rule.patterns[0] = row.patterns[0];
        rule.patterns[1] = row.patterns[1];
        // The first key always belongs to the smaller pattern grapheme, as the structural
        // patterns are keyed.
        if (rule.patterns[0] > rule.patterns[1]) {
            // Keys travel with their pattern numbers. A row with patterns 7 and 3 becomes 3 and 7,
            // and first then holds the merged letter instead of the pair, so later code must not
            // assume which key is the pair.
            std::swap(rule.patterns[0], rule.patterns[1]);
            std::swap(rule.first, rule.second);
        }
        rules.push_back(rule);
    }
    return rules;
}

const std::vector<SDivisionRule>& DivisionRules()
{
    // Built at the first call and kept for the whole run, which keeps pointers to its rules valid.
    static const std::vector<SDivisionRule> rules =
        BuildDivisionRules(Lumen::ModuleConstants().Get<Lumen::CDivisionRuleRows>("LinearDivisionRules"));
    return rules;
}

// Walks from fragment to fragment, giving one grapheme per fragment and one cut between
// neighbours. For "r" "n" the key gets graphemes r, n, 0 and the cut between them; a single letter
// skips the loop and yields just its grapheme. On false the key may be partly filled and must not
// be used.
bool MakeDivisionKey(SRasterLetters letters, int first, int last, SDivisionKey& key)
{
    key = SDivisionKey{};
    if (first < 0 || last < first || last >= int(letters.size())) return false;
    int i = first, step = 0;
    while (i < last) {
        if (step == 2) return false;
        const SRasterLetter& l = letters[size_t(i)];
        key.graphemes[step] = l.grapheme;
        key.cuts[step][0] = l.firstBorderClass;
        // Letters read from one fragment count as one step, and the first of them supplies the
        // grapheme. The scan may run past last; the test below then rejects the stretch, which
        // also keeps the next read of letters in bounds.
        int j = i + 1;
        while (j < int(letters.size()) && letters[size_t(j)].fragment == l.fragment) ++j;
        if (j > last) return false;
        key.cuts[step][1] = letters[size_t(j)].secondBorderClass;
        i = j;
        ++step;
    }
    key.graphemes[step] = letters[size_t(last)].grapheme;
    return true;
}

SDivisionMatch FindDivisionRule(const std::vector<SDivisionRule>& rules, const SDivisionKey& a,
                                const SDivisionKey& b, bool equivalentSticks)
{
    SDivisionMatch match = Search(rules, a, b, nullptr);
    // Stick classes are a fallback for the whole table: an exact match in a late row is preferred
    // to a class match in an early one.
    if (match.rule == nullptr && equivalentSticks)
        match = Search(rules, a, b, &Lumen::ModuleConstants().Get<Lumen::CGraphemeClasses>("LinearDivisionClasses"));
    return match;
}

int32_t CompareDivisions(SDivisionStretch& r, const std::vector<SDivisionRule>& rules, bool equivalentSticks,
                         IDivisionRunner& runner)
{
    r.mirrored = false;
    // The ends are inclusive: a difference of 2 means three letters, the most a key can hold.
    if (r.lastA - r.firstA >= 3 || r.lastB - r.firstB >= 3) return 0;
    // A segment whose fragments do not walk to its last letter (a ligature read as two
    // letters, say) has no key: no opinion rather than a broken line.
    SDivisionKey keyA, keyB;
    if (!MakeDivisionKey(r.b, r.firstB, r.lastB, keyB) || !MakeDivisionKey(r.a, r.firstA, r.lastA, keyA)) return 0;
    const SDivisionMatch match = FindDivisionRule(rules, keyA, keyB, equivalentSticks);
    if (match.rule == nullptr) return 0;
    r.mirrored = match.mirrored;
    const int32_t answer = runner.Run(*match.rule, r);
    // INT32_MAX is the runner's way of saying it has no answer, so it must be caught before the
    // sign is turned.
    if (answer == INT32_MAX) return 0;
    // The answer is about the rule's first key against its second; turning the sign makes it about
    // a against b. Negating in 64 bits matters for INT32_MIN, whose opposite, 2147483648, does not
    // fit in 32 bits.
    return r.mirrored ? Saturate32(-int64_t{answer}) : answer;
}

}  // namespace Context::Raster

namespace Context {

using LineFrag::CContextVariant;

namespace {

// Asks the comparator's structural runner for a rule's pattern pair.
class CPatternRunner final : public Raster::IDivisionRunner {
public:
    using TRun = std::function<std::optional<int32_t>(int32_t, int32_t)>;
    explicit CPatternRunner(const TRun& run) : m_run(run) {}
    int32_t Run(const Raster::SDivisionRule& rule, const Raster::SDivisionStretch&) override
    {
        return m_run(rule.patterns[0], rule.patterns[1]).value_or(INT32_MAX);
    }

private:
    // Held by reference: the function object must outlive the runner, so pass a named TRun. A bare
    // lambda would convert to a temporary that dies at the end of the constructing statement.
    const TRun& m_run;
};

}  // namespace

void PrepareMergeRules() { (void)Raster::DivisionRules(); }

int32_t CRasterFragmentComparator::CompareDivisions(SDivisionRequest& request) const
{
    request.mirrored = false;
    if (request.a == nullptr || request.b == nullptr) return 0;
    const CContextVariant& a = *request.a;
    const CContextVariant& b = *request.b;
    if (request.firstA < 0 || request.lastA >= a.Length || request.firstB < 0 || request.lastB >= b.Length ||
        request.firstA > request.lastA || request.firstB > request.lastB)
        return 0;
    // RunDivisionPattern reads this through the captured request, so it must be set before the
    // comparison starts. The type of A's first fragment stands for both stretches.
    request.textType = ArcFacts(a.Letters[request.firstA].Arc).textType;
    const std::vector<Raster::SRasterLetter> la = Raster::LettersOf(*this, a), lb = Raster::LettersOf(*this, b);
    Raster::SDivisionStretch stretch{la, request.firstA, request.lastA, lb, request.firstB, request.lastB,
                                     request.textType, false};
    const CPatternRunner::TRun run = [&](int32_t first, int32_t second) {
        return RunDivisionPattern(request, first, second);
    };
    CPatternRunner runner(run);
    const int32_t answer = Raster::CompareDivisions(stretch, Raster::DivisionRules(), UseEquivalentSticks(), runner);
    request.mirrored = stretch.mirrored;
    return answer;
}

// Reduces the pattern's answer to its sign: 130 gives 5, -1 gives -5, and no opinion gives 0. The
// cast requires c to be a CRasterFragmentComparator.
int32_t CRasterFragmentComparator::StructLinearDivisionCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const CRasterFragmentComparator&>(c);
    if (!self.UseStructLindivDiffPatterns() || self.StructuralRulesOff()) return 0;
    SDivisionRequest request;
    request.a = r.a;
    request.b = r.b;
    request.firstA = r.firstA;
    request.lastA = r.closingA;
    request.firstB = r.firstB;
    request.lastB = r.closingB;
    const int32_t answer = self.CompareDivisions(request);
    return answer > 0 ? 5 : answer < 0 ? -5 : 0;
}

// The differential program that tells the merged letter from its division runs over A's single
// fragment, else B's, else the line's image between the cut before A's first fragment and the
// cut after its last one; the structural layer installs the runner (none: no pattern).
std::optional<int32_t> CRasterFragmentComparator::RunDivisionPattern(const SDivisionRequest& request, int32_t first,
                                                                     int32_t second) const
{
    const LineFrag::DivisionPatternRunner run = LineFrag::GetDivisionPatternRunner();
    if (run == nullptr || request.a == nullptr || request.b == nullptr) return std::nullopt;
    const CContextVariant& a = *request.a;
    const CContextVariant& b = *request.b;
    if (request.firstA < 0 || request.lastA >= a.Length || request.firstA > request.lastA || request.firstB < 0 ||
        request.lastB >= b.Length || request.firstB > request.lastB)
        return std::nullopt;
    const CImageRecognizer* single = request.firstA == request.lastA   ? a.Letters[request.firstA].Arc
                                     : request.firstB == request.lastB ? b.Letters[request.firstB].Arc
                                                                       : nullptr;
    if (single != nullptr) return run(single->GetWorkingImage(), request.textType, first, second);
    // One side is a single letter but its recognizer is null: give no answer instead of cutting
    // the line's image.
    if (request.firstA == request.lastA || request.firstB == request.lastB) return std::nullopt;
    const CImageRecognizer* from = a.Letters[request.firstA].Arc;
    const CImageRecognizer* to = a.Letters[request.lastA].Arc;
    if (from == nullptr || to == nullptr || from->GetSource() == nullptr || to->GetTarget() == nullptr)
        return std::nullopt;
    const CImageSplitter& start = *from->GetSource();
    const SExtractedPiece piece = CGraphBound::ExtractImage(start.GetCut(), to->GetTarget()->GetCut(), true);
    if (piece.image.IsEmpty()) return std::nullopt;
    // The baseline is made relative to the piece: a line baseline at 140 with the piece's top at
    // 100 becomes 40.
    const CMetricImage image(piece.rect, piece.image, start.GetBaseLine() - piece.rect.top,
                             from->GetLine().GetLetterHeight());
    return run(image, request.textType, first, second);
}

}  // namespace Context
