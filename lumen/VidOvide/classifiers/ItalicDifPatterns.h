// The italic difference patterns: one linear scoring pattern per grapheme over the feature
// vector of a character image and a few descriptor features, telling upright from slanted text.
//
// Italic difference patterns file (little-endian, read through an archive, 4096-byte buffer):
//   0   4   magic 0x00053B47                              else ERR_BAD_ARCHIVE
//   4   4   version, 1                                    else ERR_BAD_ARCHIVE_VERSION
//   8   4   feature layout, 30                            else ERR_BAD_ARCHIVE_VERSION
//   12  4   pattern count n (int32, 0 or more)            else ERR_BAD_ARCHIVE
//   16  4   not read; kept and written back
//   20  4   int32, 0 or less                              else ERR_BAD_ARCHIVE_VERSION
//   24  16  not read; kept and written back
//   40  4   total number of descriptors of the file (int32, 0 or more)
//   44  .   n records: the 82-byte body (OmnifontDifBody.h; bytes 4..7 carried along), the
//           grapheme (int16), the descriptor count m (int16), m descriptors of 14 bytes
// Trained files keep their provenance in words 24..39 (tag, feature-code version, inputs' hash);
// the loader warns of a file of another feature-code version.
// A record of an undefined grapheme is skipped whole. The kept records must have strictly
// ascending graphemes; counts past the end of the file, an applied pattern with a norm below 1
// and a descriptor that cannot be measured are ERR_BAD_ARCHIVE. Errors name the file.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "lumen/VidOvide/classifiers/OmnifontDifBody.h"
#include "lumen/VidOvide/classifiers/PatternList.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {
class CArchive;
}
class CMetricImage;

struct CItalicDiffPattern {
    CDiffPatternBody body;  // divisor is the norm
    int32_t descriptorCount = 0;
    int32_t firstDescriptor = 0;
    int32_t grapheme = 0;
};

// The patterns manager's kind "DiffItalic" reads the file "DiffItal.dif": a score below 0
// marks the grapheme's image as italic, any other as upright.
class CItalicDiffPatterns : public IPatternSet {
public:
    static constexpr uint32_t kMagic = 0x00053B47;
    static constexpr int32_t kNoScore = 2147483647;

    CItalicDiffPatterns() = default;
    CItalicDiffPatterns(const CItalicDiffPatterns&) = delete;
    CItalicDiffPatterns& operator=(const CItalicDiffPatterns&) = delete;

    // A new base loaded from the file. Errors of loading pass on (never a null answer).
    static std::unique_ptr<CItalicDiffPatterns> Create(const Mrw::CUnicodeString& fileName,
                                                       const CPatternList* filter);
    // Replaces the contents by the file's patterns whose grapheme the filter lists (all when
    // null). On an error the base keeps what it held.
    void Load(const Mrw::CUnicodeString& fileName, const CPatternList* filter);
    void LoadFrom(Mrw::CArchive& archive, const CPatternList* filter);
    // A new base with the patterns whose grapheme the filter lists (all when null).
    std::unique_ptr<CItalicDiffPatterns> Clone(const CPatternList* filter) const;
    // Clears the set, adds every pattern's grapheme and marks the set built.
    void GetGraphemes(CGraphemeSet& set) const;

    // The pattern's score of the features (73 values) and the image, times 100 and divided by
    // the norm (truncating; saturated to the int32 range below kNoScore); kNoScore when the
    // grapheme has no pattern or its pattern is inactive. rating and option go to the
    // descriptor features of kind 10. Safe to call from several threads at once.
    int32_t Evaluate(int grapheme, const uint8_t* features, const CGraphicImage& image,
                     IDescriptorPatternRating* rating = nullptr, int option = 0) const;
    // |height * numerator| < denominator, exactly; denominator must be positive (internal error).
    static bool IsSlantNegligible(int height, int numerator, int denominator);
    static bool IsSlantNegligible(const CMetricImage& image, int numerator, int denominator);

    // Writes the file that Load reads (through a temporary file and a rename).
    void Write(const Mrw::CUnicodeString& fileName) const;
    void WriteTo(Mrw::CArchive& archive) const;

    // The position of the grapheme's pattern, inserting an inactive one (norm -1) when absent.
    int FindOrInsert(int grapheme);
    // Replaces pattern k's body and descriptors.
    void SetPattern(int k, const CDiffPatternBody& body, const std::vector<CFeatureDescriptor>& descriptors);

    // IPatternSet: the body is the base itself; Reload reads the file again through the filter
    // it was loaded with.
    Mrw::CPtr<Mrw::IObject> GetBody() override { return Mrw::CPtr<Mrw::IObject>(this); }
    void Update(const CContextGraphemeSet& graphemes) override { (void)graphemes; }
    void Reload() override;

    const std::vector<CItalicDiffPattern>& Patterns() const noexcept { return m_patterns; }
    const std::vector<CFeatureDescriptor>& Descriptors() const noexcept { return m_descriptors; }

private:
    void CopyPattern(const CItalicDiffPatterns& source, const CItalicDiffPattern& pattern);
    // The index from grapheme to pattern, built once on first use.
    const std::vector<int32_t>& Index() const;
    void DropIndex();

    std::vector<CItalicDiffPattern> m_patterns;
    std::vector<CFeatureDescriptor> m_descriptors;
    Mrw::CUnicodeString m_fileName;
    std::unique_ptr<CPatternList> m_loadFilter;  // the filter of the last Load, if any
    // Header words 16..39 as read, written back unchanged.
    std::array<uint32_t, 6> m_keptWords{};
    mutable std::mutex m_indexLock;
    mutable std::atomic<bool> m_indexBuilt{false};
    mutable std::vector<int32_t> m_index;
};
