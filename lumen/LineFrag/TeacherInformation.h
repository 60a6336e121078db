// The teacher information: everything the teach dialog shows and edits while the recognizer
// waits for the user's answer about one place of a line, and the answer record the teach
// splitter reads back. One object lives for one teach request, on the recognizing thread.
//
// Every rectangle exchanged with the dialog is in bitmap coordinates: line coordinates less the
// top-left corner of the line's ink box, never mirrored, so the frame the dialog draws, the
// bitmap it shows and the rectangle it hands back all mean the same pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/images/GrayImage.h"
#include "lumen/VidOvide/results/RecResult.h"
#include "lumen/engine/DibBitmap.h"
#include "lumen/page/GraphBound.h"
#include "platform/Marrow/MemoryManager.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/Rect.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

class CCache;
class CImageRecognizer;
class CImageSplitter;
class CLine;

namespace LineFrag {

// What the user answered.
enum TeachOutcome : int {
    TO_Accept = 0,
    TO_AcceptNormal = 1,  // accept in normal position
    TO_Stop = 2,          // stop training
    TO_Skip = 3,
};

// The answer of one teach request, as the teach splitter consumes it. A plain value: copies
// share the cut body and the fragment picture by their own counting.
struct TeachResult {
    int outcome = TO_Accept;
    std::optional<CGraphBound> endCut;  // empty when nothing was filled
    CMetricImage fragment;              // rectangle in line coordinates
    int grapheme = 0;
    int position = 0;  // 0 normal, 1 subscript, 2 superscript
    int mirrored = 0;  // 1 when the language's mirror flag was set when the result was filled
    Mrw::CUnicodeString name;
    int style = 0;  // 1 bold or 2 regular weight, plus 4 when italic
};

// Style bits of teach answers and user patterns.
enum : int { TF_Bold = 2, TF_Italic = 4, TF_Subscript = 8, TF_Superscript = 16 };

// What the dialog reaches of a teach request. Not thread-safe: used inside the modal loop of
// the recognizing thread. Storing the object is an internal error (the object library's
// default Serialize).
class ITeacherInformation : public virtual Mrw::IObject {
public:
    // A new 24-bit top-down bitmap of the image rectangle's size showing the line, the current
    // fragment highlighted; the caller owns it.
    virtual Mrw::CPtr<CDibBitmap> CreateImageBitmap() const = 0;
    // The current fragment's rectangle, bitmap coordinates.
    virtual Mrw::CRect GetFragmentRect() const = 0;
    // Where the user may draw: from the current fragment's left edge to the line's right limit,
    // the full line height; bitmap coordinates.
    virtual Mrw::CRect GetImageRect() const = 0;
    // Select the candidate before or after the current fragment; the dialog enables its buttons
    // by HasPrevious and HasNext, and a missing neighbour is an internal error.
    virtual void SelectPrevious() = 0;
    virtual void SelectNext() = 0;
    virtual bool HasPrevious() const = 0;
    virtual bool HasNext() const = 0;
    // Makes the fragment cut out by rect (bitmap coordinates) current and proposes its name;
    // over white paper, selects the first candidate that does not lie before rect.
    virtual void SetFragmentRect(const Mrw::CRect& rect) = 0;
    // The language alphabet less the forbidden characters.
    virtual Mrw::CUnicodeSet GetAllowedCharacters() const = 0;
    virtual Mrw::CUnicodeString GetName() const = 0;
    // Checks a typed name; on success sets name and grapheme. A refused name leaves both as
    // they were (a character outside the language shows a message, other refusals are silent).
    virtual bool SetName(const Mrw::CUnicodeString& name) = 0;
    virtual int GetFlags() const = 0;
    // Stored as given.
    virtual void SetFlags(int flags) = 0;
    // Whether the user pattern caches are written back when the parameters are released.
    virtual void SetSavePatterns(bool save) = 0;
    // The user pattern text of the current host parameters.
    virtual Mrw::CUnicodeString GetInfoText() const = 0;
};

// What the teacher reads of the session it runs in. The session's own is
// CSessionTeachingEnvironment; tests give scripted ones. It must outlive the teachers using it.
class ITeachingEnvironment {
public:
    virtual ~ITeachingEnvironment() = default;
    // The graphemes of the recognition languages; user graphemes count as members.
    virtual const CGraphemeSet& GetLanguageGraphemes() const = 0;
    virtual const Mrw::CUnicodeSet& GetAlphabet() const = 0;
    // The language's mirror flag (right-to-left lines).
    virtual bool IsMirrored() const = 0;
    // The parameters' option that restricts text-to-grapheme lookups to 16384..17407.
    virtual bool RestrictsTextLookups() const = 0;
    virtual Mrw::CUnicodeString GetUserPatternText() const = 0;
    // The user pattern cache of normal lines (lineKind false) or of lines whose kind flag is
    // set; null when there is none.
    virtual CCache* GetUserPatternCache(bool lineKind) const = 0;
    virtual void SetSavePatterns(bool save) = 0;
    // The line's reference height from its height histogram, 0 when it has none.
    virtual int GetReferenceHeight(const CLine& line) const = 0;
    // The distance (0..32767) of image to the omnifont patterns of grapheme in the line's
    // "Omnifont" base, or -1 when the base has none of it.
    virtual int GetOmnifontDistance(const CLine& line, const CMetricImage& image, int grapheme) const = 0;
    // The line's gray image in line coordinates, or null for a bilevel line.
    virtual const CGrayImage* GetLineGray(const CLine& line) const = 0;
};

// The environment of the current recognition session and its current parameters. Without a
// session or parameters it answers empty sets, no cache, no text. The language graphemes are
// those of the parameters' context plus every user grapheme; the alphabet the characters of
// their main translations. Lines here carry no gray image and no mirror flag, and the
// reference height is the line's letter height; the omnifont distance is that of the
// session's "Omnifont" set of the line's text type.
class CSessionTeachingEnvironment : public ITeachingEnvironment {
public:
    CSessionTeachingEnvironment();
    const CGraphemeSet& GetLanguageGraphemes() const override { return m_graphemes; }
    const Mrw::CUnicodeSet& GetAlphabet() const override { return m_alphabet; }
    bool IsMirrored() const override;
    bool RestrictsTextLookups() const override;
    // The parameters' user patterns file name.
    Mrw::CUnicodeString GetUserPatternText() const override;
    CCache* GetUserPatternCache(bool lineKind) const override;
    void SetSavePatterns(bool save) override;
    int GetReferenceHeight(const CLine& line) const override;
    int GetOmnifontDistance(const CLine& line, const CMetricImage& image, int grapheme) const override;
    const CGrayImage* GetLineGray(const CLine& line) const override;

private:
    CGraphemeSet m_graphemes;
    Mrw::CUnicodeSet m_alphabet;
};

// A vertex kind that can make a vertex of its own kind at another cut of its line, so that a
// fragment the user draws is recognized as the graph would recognize it. The teach splitter
// implements it; without it a drawn fragment gets no proposed name.
class ICloneableSplitter {
public:
    virtual ~ICloneableSplitter() = default;
    // A new vertex at cut, not yet in any graph; the caller owns it.
    virtual CImageSplitter* CloneSplitter(const CGraphBound& cut) = 0;
};

class CTeacherInformation : public ITeacherInformation {
public:
    // Over the candidate arcs that start at the vertex being taught (not owned; the graph
    // outlives the teacher), showing candidates[index] first, with the starting flags. The
    // candidates are sorted and freed of duplicates. An empty list or an index outside it is an
    // internal error.
    CTeacherInformation(const std::vector<CImageRecognizer*>& candidates, int index, int flags,
                        ITeachingEnvironment& environment);
    ~CTeacherInformation() override;

    Mrw::CPtr<CDibBitmap> CreateImageBitmap() const override;
    Mrw::CRect GetFragmentRect() const override;
    Mrw::CRect GetImageRect() const override;
    void SelectPrevious() override;
    void SelectNext() override;
    bool HasPrevious() const override;
    bool HasNext() const override;
    void SetFragmentRect(const Mrw::CRect& rect) override;
    Mrw::CUnicodeSet GetAllowedCharacters() const override;
    Mrw::CUnicodeString GetName() const override { return m_name; }
    bool SetName(const Mrw::CUnicodeString& name) override;
    int GetFlags() const override { return m_flags; }
    void SetFlags(int flags) override { m_flags = flags; }
    void SetSavePatterns(bool save) override { m_environment->SetSavePatterns(save); }
    Mrw::CUnicodeString GetInfoText() const override { return m_environment->GetUserPatternText(); }

    // The candidates in their order, duplicates removed.
    const std::vector<CImageRecognizer*>& GetCandidates() const noexcept { return m_candidates; }
    int GetGrapheme() const noexcept { return m_grapheme; }
    // The current fragment, line coordinates.
    const CMetricImage& GetFragment() const noexcept { return m_fragment; }
    const CGraphBound& GetStartCut() const noexcept { return *m_startCut; }
    const CGraphBound& GetEndCut() const noexcept { return *m_endCut; }
    // The ink box of the whole line, line coordinates.
    const Mrw::CRect& GetInkRect() const noexcept { return m_imageRect; }
    ITeachingEnvironment& GetEnvironment() const noexcept { return *m_environment; }
    // The grapheme of a text: the language's graphemes among GetGraphemesByText (text,
    // restricted); none: the global table's (refused, 0, when outside the language); several:
    // the one the omnifont patterns fit best.
    int GraphemeFromText(const Mrw::CUnicodeString& text, bool restricted);
    // The member whose omnifont patterns are nearest the current fragment, the smaller code on
    // a tie; the smallest member when none has patterns. An empty set is an internal error.
    int ChooseGraphemeByOmnifont(const CGraphemeSet& set) const;

private:
    struct SNeighbours {
        int previous = -1;
        int next = -1;
    };
    void SelectCandidate(int index);
    SNeighbours FindNeighbours() const;
    void ProposeName(const CShortRecResult& variants, const CRecVariant& selected);
    bool TakeNameFromVariant(const CRecVariant& variant);
    int GetStyleFromUserPattern(const CRecVariant& variant) const;
    Mrw::CUnicodeString GetUserPatternName(const CRecVariant& variant) const;
    Mrw::CUnicodeString GetVariantText(const CRecVariant& variant) const;
    const CLine& Line() const;

    Mrw::IMemoryManager* m_creationManager;
    ITeachingEnvironment* m_environment;
    const CLine* m_line;
    std::vector<CImageRecognizer*> m_candidates;
    std::optional<CGraphBound> m_startCut;
    std::optional<CGraphBound> m_endCut;
    CMetricImage m_fragment;
    Mrw::CUnicodeString m_name;
    int m_grapheme = 0;
    int m_flags = 0;
    Mrw::CRect m_imageRect;
};

// Writes teacher's answer into result (outcome untouched). Flags holding both subscript and
// superscript are an internal error.
void FillTeachResult(const CTeacherInformation& teacher, TeachResult& result);

}  // namespace LineFrag
