// Differential structural patterns and their pattern-set file ("Structural", extension "str").
// A differential program (a code of the "StructCode" base) measures features of a character
// that two graphemes share; the pattern's weights turn them into a signed score: positive
// favours the first grapheme of the code's pair, negative the second, 0x7FFFFFFF decides
// nothing.
//
// The pattern-set file, little-endian:
//
//   offset  size  field
//   0       4     magic 0x745FD864
//   4       2     version 29
//   6       4     hash of the program assembly the weights were made for
//   10      4     pattern count P (signed), then P records in the order FindDiffPattern
//                 searches (ascending by the code's key):
//                   4 x int16   first grapheme, first variant, second grapheme, second variant
//                   int32 C     coefficient count, then C int32
//                   int32 D     default-value count: -1 none, else D IEEE doubles
//                   int32       bias
//                   int32       divisor
//
// Our rules on reading: every count is bounded by the bytes left; a pair that is not valid,
// a pair whose code the "StructCode" base lacks, records out of order or repeated, a
// default-value count other than -1 or the coefficient count, and a divisor of 0 are all
// ERR_BAD_ARCHIVE; another magic is ERR_BAD_ARCHIVE, another version or another assembly
// hash (or no "StructCode" base to compare with) ERR_BAD_ARCHIVE_VERSION. Each names the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "lumen/Spl/DiffFeaturesVector.h"
#include "lumen/Spl/StructCode.h"
#include "lumen/VidOvide/results/ProgramProcessingLog.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/UnicodeString.h"

class CStructPatternSet;

// Runs the code's program (function 0 of its module, the owner's operation library, the
// process-wide interpretation log as tracer) on features with the context, the features
// vector passed twice. Counts itself among the running structural programs: the last one to
// end clears the image comparison cache, also when the program raises. A missing module is an
// internal error.
void RunDiffPatternProgram(const CStructDiffPatternCode& code, CDiffFeaturesVector& features,
                           CCalligraphAnalyzerContext& context);

// The weights of one differential code.
struct CStructDiffWeights {
    int32_t bias = 0;
    std::vector<int32_t> coefficients;
    // Used in place of undefined features; none when absent.
    std::shared_ptr<const std::vector<double>> defaults;
    int32_t divisor = 1;
};

class CStructDiffPattern {
public:
    CStructDiffPattern(const CStructPatternSet& owner, const CStructDiffPatternCode& code, CStructDiffWeights weights)
        : m_code(&code), m_weights(std::move(weights)), m_owner(&owner) {}
    virtual ~CStructDiffPattern() = default;

    // Runs the program on features (whose context must be set) and scores what it left. An
    // interpreter error of the program reaches the caller as a new interpreter error carrying
    // the code's module and key. With a log, the process-wide interpretation log must exist
    // (internal error otherwise) and records into it.
    virtual int32_t Compute(CDiffFeaturesVector& features, CProgramProcessingLog* log = nullptr) const;
    // The score of what a program left in features: a forced decision 1 gives 80, 2 gives -80
    // (another non-zero one is an internal error); no features 0x7FFFFFFF; otherwise the
    // weighted sum in double, (bias + sum of coefficient x feature / 1024, an undefined
    // feature taking its default) / sqrt(count) x 4 x 256 / divisor, taken away from zero to
    // the next whole number and truncated to 32 bits. A feature count unlike the coefficient
    // count, or an undefined feature without defaults, is an internal error.
    int32_t Score(const CDiffFeaturesVector& features) const;

    const CStructDiffPatternCode& GetCode() const noexcept { return *m_code; }
    const CStructDiffWeights& GetWeights() const noexcept { return m_weights; }
    const CStructPatternSet& GetOwner() const noexcept { return *m_owner; }

private:
    const CStructDiffPatternCode* m_code;
    CStructDiffWeights m_weights;
    const CStructPatternSet* m_owner;
};

// One record of the file, for the writer and for rewriting what was read.
struct CStructDiffRecord {
    CStructPatternId first;
    CStructPatternId second;
    std::vector<int32_t> coefficients;
    std::optional<std::vector<double>> defaults;
    int32_t bias = 0;
    int32_t divisor = 1;
};

class CStructPatternSet {
public:
    static constexpr uint32_t kMagic = 0x745FD864;
    static constexpr uint16_t kVersion = 29;

    // Binds the patterns manager's "StructCode" base of the name (none when the manager has
    // none: loading is then refused).
    explicit CStructPatternSet(const Mrw::CUnicodeString& name);
    // Binds the given "StructCode" base (null for none); for tools and tests.
    CStructPatternSet(const Mrw::CUnicodeString& name, Mrw::CPtr<IPatternSet> code);
    virtual ~CStructPatternSet();
    CStructPatternSet(const CStructPatternSet&) = delete;
    CStructPatternSet& operator=(const CStructPatternSet&) = delete;

    // Reads the file (rules above) in place of the patterns held. The archive must be loading
    // (internal error otherwise). On a refusal the set is left empty.
    void Load(Mrw::CArchive& archive);
    // Writes a file that Load reads; records are written as given.
    static void Write(Mrw::CArchive& archive, uint32_t assemblyHash, const std::vector<CStructDiffRecord>& records);
    // The loaded patterns as records, for writing them again.
    std::vector<CStructDiffRecord> Describe() const;

    // The position of the pattern of the identifier pair, or -1 (binary search, as the code
    // base searches its codes). A pair that is not valid is an internal error.
    int32_t FindDiffPattern(int32_t grapheme1, int32_t variant1, int32_t grapheme2, int32_t variant2) const;
    int32_t GetPatternCount() const noexcept { return int32_t(m_patterns.size()); }
    const CStructDiffPattern& GetPattern(int32_t i) const { return *m_patterns.at(size_t(i)); }

    // The name of the set ("Normal", "Italic", ...), also the text type that programs see.
    const Mrw::CUnicodeString& GetName() const noexcept { return m_name; }
    // The bound "StructCode" base, or null.
    const CStructCode* GetStructCode() const noexcept { return m_structCode; }
    const Mrw::CPtr<IPatternSet>& GetStructCodeSet() const noexcept { return m_structCodeSet; }

private:
    std::vector<std::unique_ptr<CStructDiffPattern>> m_patterns;
    Mrw::CPtr<IPatternSet> m_structCodeSet;
    const CStructCode* m_structCode = nullptr;
    Mrw::CUnicodeString m_name;
};
