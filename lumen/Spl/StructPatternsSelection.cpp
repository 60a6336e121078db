#include "lumen/Spl/StructPatternsSelection.h"

#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/File.h"
#include "platform/Marrow/FileSystem.h"

namespace {

const char16_t* const kComponentKinds[] = {u"Raster", u"Omnifont", u"Contour"};

Mrw::CPtr<IPatternSet> CreateSelection(const Mrw::CUnicodeString& subtype, const Mrw::CUnicodeString& path,
                                       const CContextGraphemeSet* graphemes, const CPatternThresholds*) {
    CGraphemeSet::InitAllocator();
    struct SPoolRelease {
        ~SPoolRelease() { CGraphemeSet::ReleaseAllocator(); }
    } release;
    std::unique_ptr<CPatternList> list;
    if (graphemes) {
        list = std::make_unique<CPatternList>();
        for (int g = 0; g < CContextGraphemeSet::kLimit; ++g)
            if (graphemes->Has(g)) list->Graphemes().Add(g);
    }
    Mrw::CPtr<CStructPatternsSelection> selection(new CStructPatternsSelection(subtype, list.get()));
    selection->Load(path, selection->GetPatternList());
    return Mrw::CPtr<IPatternSet>(selection.Get());
}

struct CSelectionKindRegistration {
    CPatternsKindRecord record;
    CSelectionKindRegistration() { RegisterPatternsKind(u"Structural", record, u"str", CreateSelection); }
    ~CSelectionKindRegistration() { UnregisterPatternsKind(record); }
};
CSelectionKindRegistration g_selectionKind;

CContextGraphemeSet ContextSetOf(const CGraphemeSet& graphemes) {
    CContextGraphemeSet set;
    for (int g = graphemes.GetFirst(); g >= 0; g = graphemes.GetNext(g))
        if (g < CContextGraphemeSet::kLimit) set.Add(g);
    return set;
}

CPatternList ListOf(const CGridSet& grid) {
    CPatternList list;
    list.Graphemes() = grid;
    return list;
}

template <class T>
const T* BodyAs(const Mrw::CPtr<Mrw::IObject>& body) {
    return dynamic_cast<const T*>(body.Get());
}

}  // namespace

Mrw::CPtr<Mrw::IObject> CStructPatternsSelection::CComponent::Body() const {
    if (copy) return copy->GetBody();
    if (!proxy) return nullptr;
    // The proxy takes a missing file of some kinds for an error; a selection simply goes
    // without that component.
    if (!Mrw::FileSystem::Exists(CRecognizerPatternsManager::Instance().GetPatternFilePath(proxy->GetKind())))
        return nullptr;
    Mrw::CPtr<IPatternSet> set = proxy->GetPatterns();
    if (!set) return nullptr;
    return set->GetBody();
}

CStructPatternsSelection::CStructPatternsSelection(const Mrw::CUnicodeString& name, const CPatternList* list)
    : m_name(name) {
    if (list) m_list = std::make_unique<CPatternList>(*list);
}

CStructPatternsSelection::~CStructPatternsSelection() {
    if (m_ownsPatternSet) delete m_patternSet;
}

void CStructPatternsSelection::Load(const Mrw::CUnicodeString& fileName, const CPatternList* list) {
    auto set = std::make_unique<CStructPatternSet>(m_name);
    {
        Mrw::CFile file(fileName, Mrw::CFile::openRead | Mrw::CFile::shareDenyWrite | Mrw::CFile::openNoInherit);
        Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
        set->Load(archive);
        archive.Close();
    }
    if (m_ownsPatternSet) delete m_patternSet;
    m_patternSet = set.release();
    m_ownsPatternSet = true;
    m_fileName = fileName;

    CContextGraphemeSet restricted;
    if (list) {
        CGraphemeSet graphemes;
        list->CollectGridSet(graphemes, true);
        restricted = ContextSetOf(graphemes);
    }
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    const std::u16string name(m_name.View());
    for (int k = 0; k < kComponents; ++k) {
        CComponent& component = m_components[k];
        component = CComponent{};
        const char16_t* kind = kComponentKinds[k];
        if (!FindPatternsKind(kind) || !SubstitutePatternSubtype(kind, name.c_str())) continue;
        component.proxy = manager.GetProxy(kind, m_name, list ? &restricted : nullptr);
    }
}

void CStructPatternsSelection::Load(const Mrw::CUnicodeString& fileName, const CGridSet* grid) {
    if (!grid) {
        Load(fileName, static_cast<const CPatternList*>(nullptr));
        return;
    }
    const CPatternList list = ListOf(*grid);
    Load(fileName, &list);
}

void CStructPatternsSelection::Reload() {
    if (!m_ownsPatternSet) return;
    const Mrw::CUnicodeString fileName = m_fileName;
    const std::unique_ptr<CPatternList> list = m_list ? std::make_unique<CPatternList>(*m_list) : nullptr;
    Load(fileName, list.get());
}

CStructPatternsSelection* CStructPatternsSelection::Clone(const CPatternList* list) const {
    auto clone = std::make_unique<CStructPatternsSelection>(m_name);
    clone->m_patternSet = m_patternSet;
    clone->m_ownsPatternSet = false;
    clone->m_fileName = m_fileName;
    if (list) {
        clone->m_list = std::make_unique<CPatternList>(*list);
        if (m_list) clone->m_list->Combine(*m_list);
    } else if (m_list) {
        clone->m_list = std::make_unique<CPatternList>(*m_list);
    }
    CGraphemeSet graphemes;
    if (clone->m_list)
        clone->m_list->CollectGridSet(graphemes, true);
    else
        graphemes.FromString("@ALL");
    const CPatternList temporary = ListOf(graphemes);

    if (const auto* raster = BodyAs<CRasterPatterns>(m_components[kRaster].Body()))
        clone->m_components[kRaster].copy = Mrw::CPtr<IPatternSet>(raster->Clone(&temporary));
    if (const auto* omnifont = BodyAs<COmnifontPatterns>(m_components[kOmnifont].Body()))
        clone->m_components[kOmnifont].copy = Mrw::CPtr<IPatternSet>(omnifont->Clone(&temporary));
    if (const auto* contour = BodyAs<CContourPatterns>(m_components[kContour].Body()))
        clone->m_components[kContour].copy = Mrw::CPtr<IPatternSet>(contour->CloneForGridSet(graphemes));
    return clone.release();
}

CStructPatternsSelection* CStructPatternsSelection::CloneForGridSet(const CGridSet& grid) const {
    const CPatternList list = ListOf(grid);
    return Clone(&list);
}

CGridSet CStructPatternsSelection::GetGridSet() const {
    if (const CStructCode* code = GetStructCode()) return code->GetGridSet();
    CGridSet set;
    set.Clear();
    return set;
}

const CRasterPatterns* CStructPatternsSelection::GetRasterPatterns() const {
    return BodyAs<CRasterPatterns>(m_components[kRaster].Body());
}

const COmnifontPatterns* CStructPatternsSelection::GetOmnifontPatterns() const {
    return BodyAs<COmnifontPatterns>(m_components[kOmnifont].Body());
}

const CContourPatterns* CStructPatternsSelection::GetContourPatterns() const {
    return BodyAs<CContourPatterns>(m_components[kContour].Body());
}
