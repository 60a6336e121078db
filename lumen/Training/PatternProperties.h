// The pattern properties dialog: the style flags of one or several user patterns, three-state
// where they differ, and for a single pattern its name and picture.
#pragma once

#include <string>
#include <vector>

#include "lumen/Training/PatternNameControl.h"
#include "lumen/public/UserPattern.h"
#include "lumen/public/UserPatternItem.h"
#include "platform/Gantry/Gantry.h"

// One row of the pattern editor's list.
struct PatternListItem {
    // Null once the pattern was deleted.
    Mrw::CPtr<IUserPatternItem> pattern;
    // The name as last read from the pattern or last accepted from an edit.
    std::u16string name;
    // The picture's index in the large image list; -1 while none is built.
    int imageIndex = -1;
    // Selected and focused bits kept across a re-sort; -1 when unused.
    int savedState = -1;
};

class CPatternPropertiesDialog : public GANTRY::CDialog {
public:
    // Control identifiers of "LUM_IDD_USER_PATTERN_PROPERTIES".
    enum { kImage = 3517, kName = 3503, kNameNeighbour = 3504, kInsertSymbol = 3520,
           kBold = 3515, kItalic = 3513, kSubscript = 3511, kSuperscript = 3512 };

    // The items are the editor's and outlive the dialog; none is the internal error. The
    // cache is not owned. face may be empty (the name keeps the dialog's font).
    CPatternPropertiesDialog(IUserPattern& cache, std::vector<PatternListItem*> items,
                             const Mrw::CUnicodeString& face, int points);
    ~CPatternPropertiesDialog() override;

    // Whether the run changed a pattern (read after OK).
    bool Changed() const { return m_changed; }
    CPatternNameControl& NameControl() { return m_name; }

    bool OnInitDialog() override;
    void DoDataExchange(GANTRY::CDataExchange& dx) override;
    void OnCommand(int id, int code) override;

private:
    // 1 when every item has the bit, 0 when none has, 2 otherwise.
    int CommonState(int bit) const;
    void ExchangeStyleCheck(GANTRY::CDataExchange& dx, int id, int bit);
    void ExchangePosition(GANTRY::CDataExchange& dx);
    void ExchangeName(GANTRY::CDataExchange& dx);
    void Save(GANTRY::CDataExchange& dx);
    void KeepPositionsExclusive(int clicked, int other);

    IUserPattern& m_cache;
    std::vector<PatternListItem*> m_items;
    std::vector<int> m_flags;     // the working flags, one per item
    std::vector<int> m_original;  // the flags when the dialog opened
    GANTRY::CBitmapPtr m_bitmap;
    CPatternNameControl m_name;
    Mrw::CUnicodeString m_face;
    int m_points;
    bool m_changed = false;
};

// A bitmap of 1, 4, 8, 24 or 32 bits as the window layer holds it (another depth: the
// internal error).
GANTRY::CBitmapPtr ToLayerBitmap(const ::CDibBitmap& dib);

// The picture of a user pattern as the window layer shows it: the item's bitmap at width x
// height in colour; null when the pattern has none.
GANTRY::CBitmapPtr PatternPicture(IUserPatternItem& item, int width, int height);
