/*
 * Turns the features a differential program measures into a signed score, and reads and writes the
 * weights this takes. Load binds each record to its code in the code base and keeps the patterns
 * in ascending key order, which the binary search of FindDiffPattern relies on. Compute runs the
 * code's program on a features vector, then scores what the program left in that same vector. The
 * patterns only borrow their codes, so the set holds the code base for as long as it lives.
 * Describe and Write take the loaded weights back to a file.
 */
#include "lumen/Spl/StructPatternSet.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

#include "lumen/Spl/CallInterface.h"
#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/results/RelationsLog.h"
#include "lumen/engine/InterpreterError.h"
#include "platform/Marrow/Exception.h"

namespace {

// Pair, coefficient count, default-value count, bias and divisor: the least a record takes.
constexpr size_t kLeastRecord = 8 + 4 + 4 + 4 + 4;

// Null both for an absent set and for a body of another type. The pointer is borrowed: it is good
// only while the set is held.
const CStructCode* CodeOf(const Mrw::CPtr<IPatternSet>& set) {
    if (set.IsNull()) return nullptr;
    return dynamic_cast<const CStructCode*>(set->GetBody().Get());
}

// The kind is looked up first, so without a "StructCode" kind the result is a null set, which Load
// later refuses as a bad version.
Mrw::CPtr<IPatternSet> ManagersStructCode(const Mrw::CUnicodeString& name) {
    if (!FindPatternsKind(u"StructCode")) return nullptr;
    Mrw::CPtr<CRecognizerPatternsProxy> proxy = CRecognizerPatternsManager::Instance().GetProxy(u"StructCode", name);
    return proxy->GetPatterns();
}

}  // namespace

void RunDiffPatternProgram(const CStructDiffPatternCode& code, CDiffFeaturesVector& features,
                           CCalligraphAnalyzerContext& context) {
    if (code.module.IsNull()) Mrw::GenerateInternalError("VidOvide/StructDiffPatternCode", 30);
    // Features stay as the caller passed them; an empty vector without a forced decision then
    // scores 0x7FFFFFFF.
    if (!code.module->IsRunnable()) return;
    // Must be a named object: it lasts until the function ends, and its destructor also runs when
    // the call below throws.
    const CPairCacheUser nesting;
    // The returned bool is dropped; the program's answer comes back through features.
    Spl::CallFunction<bool>(GetInterpretationLog(), &code.GetOwner().GetLibrary(), code.module.Get(), 0, &context,
                            &features, &features);
}

// Nothing here empties features, so entries of an earlier run are still there when the program
// starts. The caller empties a vector it uses again.
int32_t CStructDiffPattern::Compute(CDiffFeaturesVector& features, CProgramProcessingLog* log) const {
    if (features.context == nullptr) Mrw::GenerateInternalError("VidOvide/StructDiffPattern", 80);
    // Set before the program runs, so that its trace goes to this log.
    if (log) CheckedInterpretationLog().SetProcessingLog(log);
    // A program's own error, or a failed data check (the glyph gave the program nothing to
    // measure), leaves wrapped with the key of the pattern that failed; a broken invariant
    // stays the internal error it is.
    const auto rethrowWithKey = [&](const Mrw::CException& e) {
        CInterpreterError wrapped(CInterpreterError::Own(e), Mrw::CPtr<Mrw::IObject>(m_code->module.Get()));
        wrapped.SetPatternKey(m_code->first.grapheme, m_code->first.variant, m_code->second.grapheme,
                              m_code->second.variant);
        throw wrapped;
    };
    try {
        RunDiffPatternProgram(*m_code, features, *features.context);
    } catch (const CInterpreterError& e) {
        rethrowWithKey(e);
    } catch (const Mrw::CInternalError& e) {
        // A bare throw passes on the original error with its own type, without a pattern key.
        if (!IsFailedDataCheck(e)) throw;
        rethrowWithKey(e);
    }
    // Both handlers leave by throwing, so only a program that ended normally is scored.
    return Score(features);
}

// A forced decision comes before every look at features or weights. With bias 0, coefficient 1,
// divisor 256 and one feature of 1024, the sum is 1, r is 4 and the score 4.
int32_t CStructDiffPattern::Score(const CDiffFeaturesVector& features) const {
    if (features.forcedDecision == 1) return 80;
    if (features.forcedDecision == 2) return -80;
    // The decision is set only by the verdict operations, which know no other value.
    if (features.forcedDecision != 0) Mrw::GenerateInternalError("VidOvide/StructDiffPattern", 94);
    const int count = features.features.GetSize();
    // Tested before the coefficient count, so a program that measured nothing decides nothing,
    // however many weights there are.
    if (count == 0) return 0x7FFFFFFF;
    if (size_t(count) != m_weights.coefficients.size()) Mrw::GenerateInternalError("VidOvide/InterpreterCheck", 36);
    const std::vector<double>* defaults = m_weights.defaults.get();
    // Load lets no such weights through, but a pattern can also be built directly, and the loop
    // indexes defaults by feature.
    if (defaults && defaults->size() != size_t(count)) Mrw::GenerateInternalError("VidOvide/StructDiffPattern", 105);
    double sum = double(m_weights.bias);
    for (int i = 0; i < count; ++i) {
        const int32_t feature = features.features[i];
        const double coefficient = double(m_weights.coefficients[size_t(i)]);
        if (feature == CDiffFeaturesVector::kUndefinedFeature) {
            if (!defaults) Mrw::GenerateInternalError("VidOvide/StructDiffPattern", 117);
            // A default is not divided by 1024: a default of 0.5 weighs as much as a feature of
            // 512.
            sum += coefficient * (*defaults)[size_t(i)];
        } else {
            sum += coefficient * double(feature) * 0.0009765625;
        }
    }
    // The count is at least 1 here, so the root is never zero.
    const double r = sum / std::sqrt(double(count)) * 4.0;
    double x = r * 256.0 / double(m_weights.divisor);
    // The direction follows r, before the divisor's sign counts. A feature of -1 with coefficient
    // 1 gives -0.0039, so -1 with divisor 256; with -256 it is +0.0039 and floor makes it 0.
    x = r >= 0 ? std::ceil(x) : std::floor(x);
    // Scores beyond 32 bits are held just inside them: never the "no decision" value, and
    // negating one stays in range.
    constexpr double kLimit = 2147483646.0;
    // Defaults near the largest double can meet as +inf and -inf; their sum tells neither
    // grapheme from the other.
    if (std::isnan(x)) return 0;
    // Converting a double outside the 32-bit range is undefined, so the clamp must come first.
    return int32_t(std::clamp(x, -kLimit, kLimit));
}

CStructPatternSet::CStructPatternSet(const Mrw::CUnicodeString& name)
    : CStructPatternSet(name, ManagersStructCode(name)) {}

// CodeOf reads the member, as the parameter has been moved from. This needs m_structCodeSet
// declared before m_structCode.
CStructPatternSet::CStructPatternSet(const Mrw::CUnicodeString& name, Mrw::CPtr<IPatternSet> code)
    : m_structCodeSet(std::move(code)), m_structCode(CodeOf(m_structCodeSet)), m_name(name) {}

CStructPatternSet::~CStructPatternSet() = default;

void CStructPatternSet::Load(Mrw::CArchive& archive) {
    if (!archive.IsLoading()) Mrw::GenerateInternalError("VidOvide/StructPatternSet", 36);
    // Cleared before the first check, while new patterns gather in a local vector: a refusal at
    // any point leaves the set empty.
    m_patterns.clear();
    archive.Check(archive.ReadInt<uint32_t>() == kMagic);
    if (archive.ReadInt<uint16_t>() != kVersion) archive.ThrowBadVersion();
    const uint32_t hash = archive.ReadInt<uint32_t>();
    // The weights fit one program assembly; with no code base loaded they fit none.
    if (m_structCode == nullptr || hash != m_structCode->Assembly().GetHash()) archive.ThrowBadVersion();

    const int32_t count = archive.ReadInt<int32_t>();
    archive.Check(count >= 0);
    // Bounds the count before memory is reserved: a count of 3 needs 72 bytes, so 56 remaining
    // bytes refuse it.
    archive.CheckCount(uint64_t(count), kLeastRecord);
    std::vector<std::unique_ptr<CStructDiffPattern>> patterns;
    patterns.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const CStructPatternId first = ReadStructPatternId(archive);
        const CStructPatternId second = ReadStructPatternId(archive);
        archive.Check(IsValidIdPair(first, second));
        // Strictly ascending, so a repeated pair fails as well.
        archive.Check(patterns.empty() ||
                      PairOrderKey(patterns.back()->GetCode().first, patterns.back()->GetCode().second) <
                          PairOrderKey(first, second));
        const int32_t code =
            m_structCode->FindDiffPatternCode(first.grapheme, first.variant, second.grapheme, second.variant);
        archive.Check(code >= 0);

        CStructDiffWeights weights;
        const int32_t coefficients = archive.ReadInt<int32_t>();
        archive.Check(coefficients >= 0);
        archive.CheckCount(uint64_t(coefficients), 4);
        weights.coefficients.resize(size_t(coefficients));
        for (int32_t& c : weights.coefficients) c = archive.ReadInt<int32_t>();
        const int32_t defaults = archive.ReadInt<int32_t>();
        // -1 means no defaults and 0 an empty list; -2 fails the comparison below, since
        // coefficients is not negative.
        if (defaults != -1) {
            // Defaults stand in for features, one each: any other count could only fail later,
            // on a page.
            archive.Check(defaults == coefficients);
            archive.CheckCount(uint64_t(defaults), 8);
            auto values = std::make_shared<std::vector<double>>(size_t(defaults));
            for (double& d : *values) {
                d = std::bit_cast<double>(archive.ReadInt<uint64_t>());
                archive.Check(std::isfinite(d));
            }
            weights.defaults = std::move(values);
        }
        weights.bias = archive.ReadInt<int32_t>();
        weights.divisor = archive.ReadInt<int32_t>();
        // Score divides by it.
        archive.Check(weights.divisor != 0);
        patterns.push_back(
            std::make_unique<CStructDiffPattern>(*this, m_structCode->GetDiffCode(code), std::move(weights)));
    }
    m_patterns = std::move(patterns);
}

// Checks nothing: records must come in ascending key order for Load to accept them.
void CStructPatternSet::Write(Mrw::CArchive& archive, uint32_t assemblyHash,
                              const std::vector<CStructDiffRecord>& records) {
    archive.WriteInt<uint32_t>(kMagic);
    archive.WriteInt<uint16_t>(kVersion);
    archive.WriteInt<uint32_t>(assemblyHash);
    archive.WriteInt<int32_t>(int32_t(records.size()));
    for (const CStructDiffRecord& r : records) {
        WriteStructPatternId(archive, r.first);
        WriteStructPatternId(archive, r.second);
        archive.WriteInt<int32_t>(int32_t(r.coefficients.size()));
        for (int32_t c : r.coefficients) archive.WriteInt<int32_t>(c);
        if (!r.defaults) {
            archive.WriteInt<int32_t>(-1);
        } else {
            archive.WriteInt<int32_t>(int32_t(r.defaults->size()));
            // Written as raw bits, so every double comes back exactly.
            for (double d : *r.defaults) archive.WriteInt<uint64_t>(std::bit_cast<uint64_t>(d));
        }
        archive.WriteInt<int32_t>(r.bias);
        archive.WriteInt<int32_t>(r.divisor);
    }
}

std::vector<CStructDiffRecord> CStructPatternSet::Describe() const {
    std::vector<CStructDiffRecord> records;
    for (const auto& p : m_patterns) {
        CStructDiffRecord r;
        r.first = p->GetCode().first;
        r.second = p->GetCode().second;
        const CStructDiffWeights& w = p->GetWeights();
        r.coefficients = w.coefficients;
        if (w.defaults) r.defaults = *w.defaults;
        r.bias = w.bias;
        r.divisor = w.divisor;
        records.push_back(std::move(r));
    }
    return records;
}

int32_t CStructPatternSet::FindDiffPattern(int32_t grapheme1, int32_t variant1, int32_t grapheme2,
                                           int32_t variant2) const {
    // Checked before narrowing: 40000 cast to int16_t would become -25536 and could match another
    // pair.
    const auto fits = [](int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
    if (!fits(grapheme1) || !fits(variant1) || !fits(grapheme2) || !fits(variant2) ||
        !IsValidIdPair({int16_t(grapheme1), int16_t(variant1)}, {int16_t(grapheme2), int16_t(variant2)}))
        Mrw::GenerateInternalError("VidOvide/StructPatternSet", 75);
    const auto key = std::make_tuple(int(grapheme1), int(variant1), int(grapheme2), int(variant2));
    // The candidates are the positions from low up to, but not including, high. Among three
    // patterns the search starts at 1; a larger key moves low to 2.
    size_t low = 0, high = m_patterns.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const CStructDiffPatternCode& code = m_patterns[middle]->GetCode();
        const auto here = PairOrderKey(code.first, code.second);
        if (here < key) low = middle + 1;
        else if (key < here) high = middle;
        else return int32_t(middle);
    }
    return -1;
}
