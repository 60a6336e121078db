#include "lumen/VidOvide/classifiers/ItalicDifPatterns.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "lumen/VidOvide/classifiers/CommonPatternSet.h"
#include "lumen/VidOvide/classifiers/TrainedFileCheck.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/File.h"

namespace {

constexpr int32_t kVersion = 1;
constexpr int32_t kLayout = 30;
// The smallest stored record: body, grapheme and descriptor count.
constexpr int kMinRecord = CDiffPatternBody::kStoredSize + 4;

bool Passes(const CPatternList* filter, int grapheme) {
    return !filter || filter->GetGraphemeInclusion(grapheme) != CPatternList::NoPattern;
}

Mrw::CPtr<IPatternSet> CreateItalicDiffPatterns(const Mrw::CUnicodeString&, const Mrw::CUnicodeString& path,
                                                const CContextGraphemeSet* graphemes, const CPatternThresholds*) {
    return LoadPatternSet(new CItalicDiffPatterns(), path, graphemes);
}

struct CItalicDiffKindRegistration {
    CPatternsKindRecord record;
    CItalicDiffKindRegistration() { RegisterPatternsKind(u"DiffItalic", record, u"dif", CreateItalicDiffPatterns); }
    ~CItalicDiffKindRegistration() { UnregisterPatternsKind(record); }
};
CItalicDiffKindRegistration g_italicDiffKind;

}  // namespace

std::unique_ptr<CItalicDiffPatterns> CItalicDiffPatterns::Create(const Mrw::CUnicodeString& fileName,
                                                                 const CPatternList* filter) {
    auto base = std::make_unique<CItalicDiffPatterns>();
    base->Load(fileName, filter);
    return base;
}

void CItalicDiffPatterns::Load(const Mrw::CUnicodeString& fileName, const CPatternList* filter) {
    Mrw::CFile file(fileName, Mrw::CFile::openRead | Mrw::CFile::shareDenyWrite | Mrw::CFile::openNoInherit);
    Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
    LoadFrom(archive, filter);
    m_fileName = fileName;
    if (filter != m_loadFilter.get()) m_loadFilter = filter ? std::make_unique<CPatternList>(*filter) : nullptr;
}

void CItalicDiffPatterns::Reload() {
    CGridSetPoolUser pool;
    Load(m_fileName, m_loadFilter.get());
}

void CItalicDiffPatterns::LoadFrom(Mrw::CArchive& archive, const CPatternList* filter) {
    const uint32_t magic = archive.ReadInt<uint32_t>();
    const int32_t version = archive.ReadInt<int32_t>();
    const int32_t layout = archive.ReadInt<int32_t>();
    const int32_t count = archive.ReadInt<int32_t>();
    std::array<uint32_t, 6> kept{};
    for (uint32_t& w : kept) w = archive.ReadInt<uint32_t>();
    const int32_t word20 = int32_t(kept[1]);
    archive.Check(magic == kMagic && count >= 0);
    if (version != kVersion || layout != kLayout || word20 > 0) archive.ThrowBadVersion();

    const int32_t total = archive.ReadInt<int32_t>();
    archive.Check(total >= 0);
    archive.CheckCount(uint64_t(total), sizeof(CFeatureDescriptor));
    archive.CheckCount(uint64_t(count), kMinRecord);
    std::vector<CItalicDiffPattern> patterns;
    std::vector<CFeatureDescriptor> descriptors;
    patterns.reserve(size_t(count));
    descriptors.reserve(size_t(total));
    for (int32_t r = 0; r < count; ++r) {
        CItalicDiffPattern p;
        p.body.Read(archive);
        p.grapheme = archive.ReadInt<int16_t>();
        const int n = ReadDescriptorCount(archive);
        if (!IsDefinedGrapheme(p.grapheme)) {
            for (int i = 0; i < n; ++i) (void)ReadDescriptor(archive);
            continue;
        }
        p.firstDescriptor = int32_t(descriptors.size());
        p.descriptorCount = n;
        for (int i = 0; i < n; ++i) descriptors.push_back(ReadDescriptor(archive));
        if (!Passes(filter, p.grapheme)) {
            descriptors.resize(size_t(p.firstDescriptor));
            continue;
        }
        // The grapheme index and the clone's bisection need one pattern per grapheme, in order.
        archive.Check(patterns.empty() || patterns.back().grapheme < p.grapheme);
        patterns.push_back(p);
    }
    m_patterns = std::move(patterns);
    m_descriptors = std::move(descriptors);
    m_keptWords = kept;
    DropIndex();
    WarnIfStaleTrainedFile(archive.Name(), kept[2], kept[3]);
}

void CItalicDiffPatterns::DropIndex() {
    std::lock_guard<std::mutex> lock(m_indexLock);
    m_index.clear();
    m_indexBuilt.store(false, std::memory_order_release);
}

const std::vector<int32_t>& CItalicDiffPatterns::Index() const {
    if (!m_indexBuilt.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(m_indexLock);
        if (!m_indexBuilt.load(std::memory_order_relaxed)) {
            // Up to the largest grapheme with a pattern: every one past it has none.
            int top = -1;
            for (const CItalicDiffPattern& p : m_patterns) top = std::max(top, int(p.grapheme));
            m_index.assign(size_t(top + 1), -1);
            for (size_t k = 0; k < m_patterns.size(); ++k) m_index[size_t(m_patterns[k].grapheme)] = int32_t(k);
            m_indexBuilt.store(true, std::memory_order_release);
        }
    }
    return m_index;
}

int32_t CItalicDiffPatterns::Evaluate(int grapheme, const uint8_t* features, const CGraphicImage& image,
                                      IDescriptorPatternRating* rating, int option) const {
    const std::vector<int32_t>& index = Index();
    if (grapheme < 0 || grapheme >= int(index.size()) || index[size_t(grapheme)] < 0) return kNoScore;
    const CItalicDiffPattern& p = m_patterns[size_t(index[size_t(grapheme)])];
    if (!p.body.IsApplied()) return kNoScore;
    MRW_ASSERT(p.body.divisor >= 1);
    int64_t s = p.body.LinearScore(features);
    s += DescriptorScore(m_descriptors.data() + p.firstDescriptor, p.descriptorCount, image, rating, option);
    // Descriptor weights reach 32767 each: the sum is kept in 64 bits and saturated.
    const int64_t result = s * 100 / p.body.divisor;
    return int32_t(std::clamp<int64_t>(result, std::numeric_limits<int32_t>::min(), kNoScore - 1));
}

bool CItalicDiffPatterns::IsSlantNegligible(int height, int numerator, int denominator) {
    MRW_ASSERT(denominator > 0);
    // The 64-bit product is exact, so no reduction of the fraction is needed.
    const int64_t p = int64_t(height) * numerator;
    return std::llabs(p) < int64_t(denominator);
}

bool CItalicDiffPatterns::IsSlantNegligible(const CMetricImage& image, int numerator, int denominator) {
    return IsSlantNegligible(image.GetImage().IsEmpty() ? 0 : image.GetImage().GetHeight(), numerator,
                             denominator);
}

void CItalicDiffPatterns::GetGraphemes(CGraphemeSet& set) const {
    set.Clear();
    for (const CItalicDiffPattern& p : m_patterns) set.Add(p.grapheme);
}

int CItalicDiffPatterns::FindOrInsert(int grapheme) {
    auto it = std::lower_bound(m_patterns.begin(), m_patterns.end(), grapheme,
                               [](const CItalicDiffPattern& p, int g) { return p.grapheme < g; });
    if (it != m_patterns.end() && it->grapheme == grapheme) return int(it - m_patterns.begin());
    MRW_ASSERT(m_patterns.size() <= 32767);
    MRW_ASSERT(IsDefinedGrapheme(grapheme));
    CItalicDiffPattern p;
    p.grapheme = grapheme;
    p.firstDescriptor = it == m_patterns.end() ? int32_t(m_descriptors.size()) : it->firstDescriptor;
    const int k = int(it - m_patterns.begin());
    m_patterns.insert(it, p);
    DropIndex();
    return k;
}

void CItalicDiffPatterns::SetPattern(int k, const CDiffPatternBody& body,
                                     const std::vector<CFeatureDescriptor>& descriptors) {
    MRW_ASSERT(k >= 0 && k < int(m_patterns.size()));
    CItalicDiffPattern& p = m_patterns[size_t(k)];
    const auto first = m_descriptors.begin() + p.firstDescriptor;
    m_descriptors.erase(first, first + p.descriptorCount);
    m_descriptors.insert(m_descriptors.begin() + p.firstDescriptor, descriptors.begin(), descriptors.end());
    const int32_t shift = int32_t(descriptors.size()) - p.descriptorCount;
    for (size_t j = size_t(k) + 1; j < m_patterns.size(); ++j) m_patterns[j].firstDescriptor += shift;
    p.descriptorCount = int32_t(descriptors.size());
    p.body = body;
}

void CItalicDiffPatterns::CopyPattern(const CItalicDiffPatterns& source, const CItalicDiffPattern& pattern) {
    const int k = FindOrInsert(pattern.grapheme);
    const auto first = source.m_descriptors.begin() + pattern.firstDescriptor;
    SetPattern(k, pattern.body, std::vector<CFeatureDescriptor>(first, first + pattern.descriptorCount));
}

std::unique_ptr<CItalicDiffPatterns> CItalicDiffPatterns::Clone(const CPatternList* filter) const {
    auto clone = std::make_unique<CItalicDiffPatterns>();
    clone->m_keptWords = m_keptWords;
    for (const CItalicDiffPattern& p : m_patterns)
        if (Passes(filter, p.grapheme)) clone->CopyPattern(*this, p);
    return clone;
}

void CItalicDiffPatterns::WriteTo(Mrw::CArchive& archive) const {
    archive.WriteInt<uint32_t>(kMagic);
    archive.WriteInt<int32_t>(kVersion);
    archive.WriteInt<int32_t>(kLayout);
    archive.WriteInt<int32_t>(int32_t(m_patterns.size()));
    for (uint32_t w : m_keptWords) archive.WriteInt<uint32_t>(w);
    archive.WriteInt<int32_t>(int32_t(m_descriptors.size()));
    for (const CItalicDiffPattern& p : m_patterns) {
        p.body.Write(archive);
        archive.WriteInt<int16_t>(int16_t(p.grapheme));
        MRW_ASSERT(p.descriptorCount <= 32767);
        archive.WriteInt<int16_t>(int16_t(p.descriptorCount));
        for (int i = 0; i < p.descriptorCount; ++i) WriteDescriptor(archive, m_descriptors[size_t(p.firstDescriptor + i)]);
    }
}

void CItalicDiffPatterns::Write(const Mrw::CUnicodeString& fileName) const {
    WriteArchiveFile(fileName, [this](Mrw::CArchive& archive) { WriteTo(archive); });
}
