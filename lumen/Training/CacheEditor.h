// The pattern cache editor: a modal dialog listing the patterns of a user pattern cache with
// their pictures, names and style flags, where the user renames, restyles, deletes and sorts
// them. Every change goes to the cache at once; the cache's Edit records it and rolls it back
// unless the dialog ends with OK.
#pragma once

#include <vector>

#include "lumen/Training/PatternProperties.h"
#include "lumen/public/UserPattern.h"
#include "platform/Gantry/Gantry.h"

// The owner of the editor's owner-data list: the items in display order, their pictures built
// when the list asks for them (at most 64 large ones at a time), sorting, renaming, the check
// boxes of report view, type-ahead, deletion and the properties dialog.
class CPatternsList : public GANTRY::IListOwner {
public:
    // Sizes of the pictures of icon view.
    static constexpr int kLargeImageSize = 64;
    static constexpr int kMaxLargeImages = 64;

    // The cache is counted; face may be empty and points below 1 (the default GUI font's).
    CPatternsList(IUserPattern& cache, const Mrw::CUnicodeString& face, int points);
    ~CPatternsList() override;

    // Takes over the list control id of dialog: fonts, image lists, the items.
    void Initialize(GANTRY::CDialog& dialog, int id);
    bool IsInitialized() const { return m_list != nullptr; }
    GANTRY::IListView& List();
    bool IsReportView();

    void FillFromCache();
    void ResetImages();
    // The item's picture in the large list, built when missing.
    int GetLargeImage(int item);
    void ToggleView();
    void DeleteSelected();
    void ShowProperties();

    const std::vector<PatternListItem>& Items() const { return m_items; }
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_ascending; }
    // The face and size the list's font was made from (after the defaults).
    const Mrw::CUnicodeString& Face() const { return m_face; }
    int Points() const { return m_points; }
    // The check box square inside a small image cell.
    const GANTRY::CRect& CheckBoxSquare() const { return m_check; }

    std::u16string ItemText(int item, int column) override;
    int ItemImage(int item, int column) override;
    int FindItem(const std::u16string& text, int start, bool wrap) override;
    void OnEndLabelEdit(int item, const std::u16string* text) override;
    void OnColumnClick(int column) override;
    void OnActivate() override { ShowProperties(); }
    bool OnKeyDown(int key, int modifiers) override;
    void OnLButtonDown(GANTRY::CPoint point, int modifiers) override;

    // Told after anything that may change the selection or the view.
    void SetChangeListener(std::function<void()> listener) { m_changed = std::move(listener); }

private:
    void Sort();
    bool Before(const PatternListItem& a, const PatternListItem& b) const;
    // Refills and re-sorts, then selects, focuses and shows the item of pattern id.
    void RefillAndSelect(int32_t id, int oldPosition);
    void AddCheckBoxImages();
    void Changed();

    Mrw::CPtr<IUserPattern> m_cache;
    GANTRY::SFont m_font;
    Mrw::CUnicodeString m_face;
    int m_points;
    int m_sortColumn = 0;
    bool m_ascending = true;
    std::vector<PatternListItem> m_items;
    int m_smallWidth = 0, m_smallHeight = 0;
    GANTRY::CRect m_check;
    GANTRY::CDialog* m_dialog = nullptr;
    GANTRY::IListView* m_list = nullptr;
    GANTRY::SFont m_dialogFont;
    std::function<void()> m_changed;
};

class CCacheEditor : public GANTRY::CDialog {
public:
    // Control identifiers of "LUM_IDD_USER_PATTERN_EDIT".
    enum { kList = 3514, kDelete = 3500, kProperties = 3501, kReportView = 3521, kIconView = 3522 };

    CCacheEditor(IUserPattern& cache, const Mrw::CUnicodeString& face, int points);
    ~CCacheEditor() override;

    CPatternsList& Patterns() { return m_list; }

    bool OnInitDialog() override;
    // Keeps "PatternsIsReportView" from the list's view, then validates and closes.
    void OnOK() override;
    void OnCommand(int id, int code) override;
    // The view radio buttons from the view; Delete and Properties enabled with a selection.
    void DoUpdateUI();

private:
    CPatternsList m_list;
};

// The pattern editor of the user pattern cache, as the cache's Edit runs it: the editor over
// patterns, modal over parentWindow (a GANTRY::CDialog*, or 0 for none); answers 1 for OK
// and 2 for cancel. Raises "ERR_CANT_LOAD_DLL" when no window system can be had.
int EditUserPatterns(uintptr_t parentWindow, IUserPattern& patterns, const Mrw::CUnicodeString& fontFace,
                     int fontSize);
