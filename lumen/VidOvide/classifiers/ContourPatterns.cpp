#include "lumen/VidOvide/classifiers/ContourPatterns.h"

#include <algorithm>
#include <cstdio>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/classifiers/TrainedFileCheck.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/File.h"
#include "platform/Marrow/FileSystem.h"

namespace {

// The graphemes whose contour answers need a best weight of 54 to be trusted.
const CGraphemeSet& DoubtfulContourGraphemes() {
    return Lumen::ModuleConstants().Get<CGraphemeSet>("ContourPatternsGraphemes1");
}

CGridSet ToGridSet(const CContextGraphemeSet& graphemes) {
    CGridSet grid;
    grid.Clear();
    for (int g = 0; g < CContextGraphemeSet::kLimit; ++g)
        if (graphemes.Has(g)) grid.Add(g);
    return grid;
}

Mrw::CPtr<IPatternSet> CreateContourPatterns(const Mrw::CUnicodeString& subtype, const Mrw::CUnicodeString& path,
                                            const CContextGraphemeSet* graphemes, const CPatternThresholds*) {
    if (graphemes == nullptr) return Mrw::CPtr<IPatternSet>(new CContourPatterns(subtype, path, nullptr));
    CGridSetPoolUser pool;
    const CGridSet grid = ToGridSet(*graphemes);
    return Mrw::CPtr<IPatternSet>(new CContourPatterns(subtype, path, &grid));
}

struct CContourKindRegistration {
    CPatternsKindRecord record;
    CContourKindRegistration() { RegisterPatternsKind(u"Contour", record, u"svc", CreateContourPatterns); }
    ~CContourKindRegistration() { UnregisterPatternsKind(record); }
};
CContourKindRegistration g_contourKind;

}  // namespace

std::vector<CApproximationPoint> CContourPatterns::DefaultCurve() {
    return {{0, 55}, {60, 55}, {100, 50}, {150, 40}, {210, 30}, {290, 20}, {380, 10}, {460, 0}};
}

CContourPatterns::CContourPatterns(const Mrw::CUnicodeString& name, const Mrw::CUnicodeString& fileName,
                                   const CGridSet* grid)
    : m_set(DefaultCurve()), m_name(name) {
    Load(fileName, grid);
}

CContourPatterns::CContourPatterns(const CContourPatterns& source, const CGridSet& grid)
    : m_set(source.m_set.CopyForGridSet(grid)),
      m_omnifont(source.m_omnifont),
      m_name(source.m_name),
      m_fileName(source.m_fileName),
      m_weights(source.m_weights.CopyForGridSet(grid)),
      m_restricted(true),
      m_loadGrid(grid) {}

void CContourPatterns::Load(const Mrw::CUnicodeString& fileName, const CGridSet* grid) {
    Mrw::CFile file(fileName, Mrw::CFile::openRead | Mrw::CFile::shareDenyWrite | Mrw::CFile::openNoInherit);
    Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
    LoadFrom(archive, grid);
    m_fileName = fileName;
    BindOmnifontCompanion();
}

void CContourPatterns::BindOmnifontCompanion() {
    m_omnifont = nullptr;
    if (!FindPatternsKind(u"Omnifont")) return;
    const std::u16string name(m_name.View());
    if (!SubstitutePatternSubtype(u"Omnifont", name.c_str())) return;
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    if (!m_restricted) {
        m_omnifont = manager.GetProxy(u"Omnifont", m_name);
        return;
    }
    CContextGraphemeSet graphemes;
    for (int g = m_loadGrid.GetFirst(); g >= 0; g = m_loadGrid.GetNext(g))
        if (g < CContextGraphemeSet::kLimit) graphemes.Add(g);
    m_omnifont = manager.GetProxy(u"Omnifont", m_name, &graphemes);
}

const IOmnifontCompanion* CContourPatterns::OmnifontCompanion() const {
    if (!m_omnifont) return nullptr;
    // A session may be read without the omnifont file; the proxy takes a missing file for an
    // internal error.
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    if (!Mrw::FileSystem::Exists(manager.GetPatternFilePath(m_omnifont->GetKind()))) return nullptr;
    // The manager keeps the set alive while the proxy exists.
    Mrw::CPtr<IPatternSet> set = m_omnifont->GetPatterns();
    return dynamic_cast<const IOmnifontCompanion*>(set->GetBody().Get());
}

void CContourPatterns::LoadFrom(Mrw::CArchive& archive, const CGridSet* grid) {
    archive.Check(archive.ReadInt<uint32_t>() == kMagic);
    const int32_t second = archive.ReadInt<int32_t>();
    const int32_t version = archive.ReadInt<int32_t>();
    const int32_t fourth = archive.ReadInt<int32_t>();
    const int32_t length = archive.ReadInt<int32_t>();
    if (second != 2 || version < 2 || version > 3 || fourth != 19 || length != SContourFeatures::kCount)
        archive.ThrowBadVersion();
    const uint32_t flags = archive.ReadInt<uint32_t>();
    uint8_t skipped[24];
    archive.Read(skipped, sizeof skipped);
    const auto word = [&](int at) {
        return uint32_t(skipped[at]) | uint32_t(skipped[at + 1]) << 8 | uint32_t(skipped[at + 2]) << 16 |
               uint32_t(skipped[at + 3]) << 24;
    };
    WarnIfStaleTrainedFile(archive.Name(), word(0), word(4));

    // The grid set may be the one this base holds (a reload): work on a copy.
    CGridSet gridCopy;
    if (grid) gridCopy = *grid;
    CCommonPatternSet set(DefaultCurve());
    set.Read(archive, grid ? &gridCopy : nullptr);
    CNormalizedWeightsTable weights;
    if (flags & kWeightsFlag) weights.Read(archive);

    m_set = std::move(set);
    m_weights = std::move(weights);
    m_restricted = grid != nullptr;
    if (grid) m_loadGrid = gridCopy;
}

void CContourPatterns::Reload() { Load(m_fileName, m_restricted ? &m_loadGrid : nullptr); }

CContourPatterns* CContourPatterns::CloneForGridSet(const CGridSet& grid) const {
    return new CContourPatterns(*this, grid);
}

void CContourPatterns::Write(const Mrw::CUnicodeString& fileName, const CCommonPatternSet& set,
                             const CNormalizedWeightsTable* weights, int version) {
    // Written beside the target and renamed over it, so a failure leaves the old file.
    Mrw::CUnicodeString temporary = fileName;
    temporary += u".tmp";
    {
        Mrw::CFile file(temporary, Mrw::CFile::openWrite | Mrw::CFile::shareExclusive | Mrw::CFile::openCreate |
                                       Mrw::CFile::openNoInherit);
        Mrw::CArchive archive(file, Mrw::CArchive::store, 4096);
        archive.WriteInt<uint32_t>(kMagic);
        archive.WriteInt<int32_t>(2);
        archive.WriteInt<int32_t>(version);
        archive.WriteInt<int32_t>(19);
        archive.WriteInt<int32_t>(SContourFeatures::kCount);
        archive.WriteInt<uint32_t>(weights ? kWeightsFlag : 0);
        for (int i = 0; i < 6; ++i) archive.WriteInt<uint32_t>(0);
        set.Write(archive);
        if (weights) weights->Write(archive);
        archive.Close();
        file.Flush();
        file.Close();
    }
    if (std::rename(temporary.ToUtf8().c_str(), fileName.ToUtf8().c_str()) != 0) Mrw::GenerateCheckLastError();
}

bool CContourPatterns::GetNormalizedWeight(int grapheme, int rawWeight, int& out) const {
    const CNormalizedWeights& entry = m_weights.Get(grapheme);
    if (entry.noWeights) return false;
    out = entry.Apply(rawWeight);
    return true;
}

void CContourPatterns::CalcFeatures(const SContourFeatureSource& fragment, SContourFeatures& features) {
    CContourFeaturesCalculator calculator;
    calculator.Calculate(fragment, features);
}

void CContourPatterns::Recognize(const SContourFeatures& features, std::vector<CRecVariant>& variants,
                                 bool omnifont, CRecognizerImage* image) const {
    const CFeatureQuery query(features.values, SContourFeatures::kCount);
    std::vector<CPatternMatch> results = m_set.FindNearest(query);
    // Only the first of each run of one grapheme survives.
    std::vector<CPatternMatch> kept;
    for (const CPatternMatch& m : results)
        if (kept.empty() || kept.back().grapheme != m.grapheme) kept.push_back(m);
    if (omnifont) {
        const IOmnifontCompanion* companion = OmnifontCompanion();
        MRW_ASSERT(companion != nullptr && image != nullptr);
        companion->ReviseResults(kept.data(), int(kept.size()), *image);
    }
    if (variants.capacity() - variants.size() < kept.size())
        variants.reserve(variants.size() + std::max<size_t>({kept.size(), variants.capacity() / 2, 32}));
    for (const CPatternMatch& m : kept) {
        const int32_t distance = std::min<int32_t>(m.distance, CCommonPatternSet::kMaxDistance);
        const int32_t weight = m_set.WeightOf(distance);
        CRecVariant v;
        v.flags = RVF_BigCEstimate;
        v.grapheme = m.grapheme;
        v.weight = int16_t(weight);
        v.C[0] = int16_t(distance);
        v.C[1] = int16_t(weight);
        variants.push_back(v);
    }
}

void CContourPatterns::EstimateVariant(CRecVariant& variant, const SContourFeatures& features, bool omnifont,
                                       CRecognizerImage* image) const {
    if (variant.flags & RVF_BigCEstimate) return;
    if (variant.grapheme < 0 || variant.grapheme >= GraphemeIdsCount || !IsDefinedGrapheme(variant.grapheme)) return;
    const CFeatureQuery query(features.values, SContourFeatures::kCount);
    int32_t distance = m_set.ItemDistance(query, variant.grapheme);
    if (omnifont) {
        const IOmnifontCompanion* companion = OmnifontCompanion();
        MRW_ASSERT(companion != nullptr && image != nullptr);
        distance = std::min<int32_t>(distance + companion->EstimateClass(variant.grapheme, *image),
                                     CCommonPatternSet::kMaxDistance);
    }
    variant.C[0] = int16_t(distance);
    variant.C[1] = int16_t(m_set.WeightOf(distance));
    variant.flags |= RVF_BigCEstimate;
}

bool CContourPatterns::IsDoubtful(const std::vector<CRecVariant>& variants, int width, int height) const {
    if (variants.empty()) return true;
    const CRecVariant& best = variants.front();
    const int needed = DoubtfulContourGraphemes().Has(best.grapheme) ? 54 : 50;
    if (best.weight < needed) return true;
    return int64_t(height) >= 3 * int64_t(width) || int64_t(width) >= 3 * int64_t(height);
}
