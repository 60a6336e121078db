// The structural pattern base of one pattern set ("Structural", extension "str", loaded by
// the patterns manager as Structur.str): the differential pattern weights, which bind the
// "StructCode" base of the same name, and the "Raster", "Omnifont" and "Contour" bases of that
// name from which programs take their estimates. The recognizers ask the manager for the
// "Structural" set of the current text type and take the components from it.
#pragma once

#include <cstdint>
#include <memory>

#include "lumen/Spl/StructPatternSet.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/PatternList.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/UnicodeString.h"

class CRasterPatterns;
class COmnifontPatterns;

class CStructPatternsSelection : public CPatterns, public IPatternSet {
public:
    // Nothing loaded; list, when given, is copied and restricts the components.
    explicit CStructPatternsSelection(const Mrw::CUnicodeString& name, const CPatternList* list = nullptr);
    ~CStructPatternsSelection() override;
    CStructPatternsSelection(const CStructPatternsSelection&) = delete;
    CStructPatternsSelection& operator=(const CStructPatternsSelection&) = delete;

    // Reads the pattern-set file (the whole file: CStructPatternSet's format), then binds the
    // three components through the patterns manager's proxies of the name, restricted to the
    // graphemes the list collects (singles included) when one is given. Errors of the file
    // pass on (ERR_BAD_ARCHIVE, ERR_BAD_ARCHIVE_VERSION naming it).
    void Load(const Mrw::CUnicodeString& fileName, const CPatternList* list);
    // CPatterns: a grid set restricts the components like a list of those graphemes.
    void Load(const Mrw::CUnicodeString& fileName, const CGridSet* grid) override;
    // A derived selection sharing the name and the pattern set (without owning it), its list
    // the given one combined with this one's (or a copy of whichever exists), its components
    // the restricted copies that this selection's components make for the graphemes of that
    // list, or of every defined grapheme without one.
    CStructPatternsSelection* Clone(const CPatternList* list) const;
    CStructPatternsSelection* CloneForGridSet(const CGridSet& grid) const override;
    // The graphemes of the bound "StructCode" base (empty and built when there is none).
    CGridSet GetGridSet() const override;
    void GetGraphemes(CGridSet& graphemes) const { graphemes = GetGridSet(); }

    // IPatternSet: the body is the selection itself; Reload reads the file again.
    Mrw::CPtr<Mrw::IObject> GetBody() override { return Mrw::CPtr<Mrw::IObject>(this); }
    void Update(const CContextGraphemeSet&) override {}
    void Reload() override;

    // What structural programs and the sorter use. Each may be null: before a load, or when
    // the manager has no base of that kind and name (its file missing).
    const Mrw::CUnicodeString& GetName() const noexcept { return m_name; }
    const CStructPatternSet* GetPatternSet() const noexcept { return m_patternSet; }
    const CStructCode* GetStructCode() const noexcept {
        return m_patternSet ? m_patternSet->GetStructCode() : nullptr;
    }
    const CRasterPatterns* GetRasterPatterns() const;
    const COmnifontPatterns* GetOmnifontPatterns() const;
    const CContourPatterns* GetContourPatterns() const;
    // The restricting list, or null.
    const CPatternList* GetPatternList() const noexcept { return m_list.get(); }
    bool OwnsPatternSet() const noexcept { return m_ownsPatternSet; }

private:
    // One component: the manager's proxy (loaded selections) or a restricted copy owned here
    // (derived ones).
    struct CComponent {
        Mrw::CPtr<CRecognizerPatternsProxy> proxy;
        Mrw::CPtr<IPatternSet> copy;
        // The body of the copy, or of the proxy's set while its file exists; else null.
        Mrw::CPtr<Mrw::IObject> Body() const;
    };
    enum { kRaster, kOmnifont, kContour, kComponents };

    Mrw::CUnicodeString m_name;
    const CStructPatternSet* m_patternSet = nullptr;
    bool m_ownsPatternSet = false;
    std::unique_ptr<CPatternList> m_list;
    CComponent m_components[kComponents];
    Mrw::CUnicodeString m_fileName;
};
