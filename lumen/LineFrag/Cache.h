// The user pattern cache: an ordered, self-learning list of small glyph patterns that learns
// the fonts of the document being read and answers candidates of those fonts after one
// comparison.
//
// The list runs from the most recently useful pattern (head) to the least (tail). A scan stops
// at the first close match of a well-trained pattern and moves it to the head. Patterns learned
// during recognition live only in memory; patterns confirmed by training carry the stored flag
// and are the only ones written to the file. When full, the cache evicts weak unconfirmed
// patterns from the tail. Every change advances a step counter; with undo recording on, each
// change appends a record that Rollback undoes.
//
// A cache runs on its caller's thread and takes no lock. Pattern ids come from one counter
// shared by all live caches (atomic), so ids are unique among the caches alive at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/LineFrag/CachePattern.h"
#include "lumen/public/UserPattern.h"
#include "lumen/public/UserPatternCache.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/List.h"

class CMetricImage;
class ITrainingImage;
class IUserPatternItem;
class ITrainingImages;
struct CCacheCompareCode;
struct COpenBoundCompareCode;

// The question of the patterns file was answered Cancel or No: the load ends, keeping the
// patterns read so far, and the file is not to be written back.
class __attribute__((visibility("default"))) CUserCancelException : public Mrw::CException {
public:
    ~CUserCancelException() override;
    Mrw::CUnicodeString GetMessageText() const override;
};

// A change the cache can undo.
struct CCacheUndoRecord : public Mrw::CListNode<CCacheUndoRecord> {
    enum EKind : int32_t { Added = 0, DeletedOrChanged = 1, MovedToFront = 2, ScaleAdded = 3, ScaleRemoved = 4 };
    int32_t step = 0;
    int32_t kind = 0;
    int32_t patternId = 0;
    std::unique_ptr<CCachePattern> saved;
    int32_t predecessorId = 0;  // 0: the pattern was first
    int32_t value = 0;          // a scale
};

// What a cache variant says of the match that gave it: the pattern (by id, never a pointer,
// so a variant outlives its pattern safely), the distance and the match offset.
struct CCacheMatchInfo {
    int32_t grapheme = 0;
    int32_t patternId = 0;
    int32_t distance = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

// The cache fields of a variant: weight and c[0] the weight, c[1] the distance, cNumber the
// pattern id, cState the offset (x in the low byte, y + 128 in the high byte), f the gray
// level, the low three bits of packed the letter case.
CCacheMatchInfo CacheMatchInfoOf(const CRecVariant& variant);

// The weight a cache variant of distance d gets per 100 of pattern weight: 55 up to distance
// 35, falling piecewise linearly to 0 at 190 and -2000 at 2000.
int CacheVariantQuality(int distance);

// A training image measured as the cache learns it: its bilevel picture scaled by 2^exponent,
// its rectangle from column 0, its reference length as the ascent and its height as the size
// measure, all scaled alike. No bilevel picture, a picture unlike the stated size, a width or
// height outside 1 to 32766 or an ascent outside the picture is ERR_LU_BAD_RLE_IMAGE.
CMetricImage MeasureTrainingImage(const ITrainingImage& image, int exponent);

class CCache : public IUserPatternCache, public IUserPattern {
public:
    static constexpr int kRecognizeLimit = 130;
    static constexpr int kLearnLimit = 145;

    // A new empty, clean cache, not recording. The first of the live caches resets the id
    // counter to 1.
    static Mrw::CPtr<CCache> CreateCache();
    ~CCache() override;

    // The pool's view: bit 0 of the state is the modified bit; a stored pattern is one in use,
    // and the cache keeps no text type of its own, so any stored pattern answers for every
    // text type.
    uint32_t GetState() const override { return uint32_t(GetAttributes()); }
    void ClearModified() override { SetAttributes(1, 0); }
    bool HasPatterns() const override { return m_count > 0; }
    bool HasUsedPatternOfTextType(int textType) const override;
    // Loads or stores the user patterns file (UserPatternsFile.cpp documents it).
    void Serialize(Mrw::CArchive& archive) override;

    // Bit 0: modified since the last load or save.
    uint32_t GetAttributes() const override { return m_currentStep != m_cleanStep ? 1 : 0; }
    // Mask bit 0 marks the cache clean; then value bit 0 forces the modified state. Answers 1.
    uint32_t SetAttributes(uint32_t mask, uint32_t value) override;
    // Runs the installed pattern editor (SetUserPatternEditor) over this cache with undo
    // recording on; any end but OK rolls back to where it began, and so does an editor that
    // throws (the exception goes on). Without an editor: nothing changes and the answer is
    // false. The recording state is restored afterwards.
    bool Edit(uintptr_t parentWindow, const Mrw::CUnicodeString& fontFace, int fontSize) override;

    // Compares the candidate with the patterns of allowed graphemes and of the image class,
    // appending a variant for each within distance 130; a close match (50 or less) of a
    // pattern of weight 100 or more moves it to the head and ends the scan. Answers the index
    // of the heaviest variant appended (the earlier on a tie), or -1.
    int RecognizeWithCache(std::vector<CRecVariant>& variants, const CMetricImage& candidate,
                           const CGraphemeSet& allowed, int imageClass);
    // The open-bound distance of a full-size pattern whose width is at most five quarters of
    // the candidate's (others give 2147483647); appends a variant when it is 130 or less.
    int32_t CompareOpenBoundPattern(const COpenBoundCompareCode& code, CCachePattern& pattern,
                                    std::vector<CRecVariant>& variants);
    // Compares the open-bound candidate with the patterns of allowed graphemes, outside
    // skipped (the narrow characters and brackets, whose shapes match inside almost any
    // touching pair) and of the image class, appending a variant for each within 130; the
    // first match below 51 of a pattern of weight 100 or more moves to the head and ends the
    // scan.
    void PromoteOpenBoundMatch(const COpenBoundCompareCode& code, std::vector<CRecVariant>& variants,
                               const CGraphemeSet& allowed, int imageClass,
                               const CGraphemeSet* skipped = nullptr);
    // Learns the candidate under key: kind 0, 1 or 2 adds weight 25, 50 or 100, kind 2 (user
    // confirmed) stores the pattern. A top variant from the cache is reinforced (or, when it
    // disagrees with the key, weakened) when it is close; otherwise the closest pattern of the
    // key within 145 takes the sample, else a new pattern is made. grayLevel 0..254, 255
    // unknown. Internal error for a kind outside 0..2.
    void Learn(const CCachePatternKey& key, const CMetricImage& candidate, const CRecVariant* top,
               int kind, int grayLevel, const CCandidateGray* gray = nullptr);

    // Learns every image of the collection as a stored pattern of name. options: the style and
    // position bits of USER_PATTERN_* (UserPattern.h); subscript with superscript is an internal
    // error. A name the training tools refuse is kept as the name of an "UNKNOWN" pattern. An
    // image of height 60 or more is learned at the power-of-two scale that brings it below 60,
    // one below 15 at twice its size. With the cleaning bit the scaled picture is flooded twice
    // by a pixel first (broken pieces joined, edge bumps removed), its base line moved down by
    // the two rows it grows.
    void AddPatterns(ITrainingImages* images, const Mrw::CUnicodeString& name, uint32_t options) override;

    // Scales the stored patterns were trained at; -1 allows any. value >= 1 (internal error
    // otherwise); an empty list allows nothing.
    bool IsScaleAllowed(int value) const;
    // value >= 1 or -1 (internal error otherwise). Adding a listed value, or any once -1 is
    // listed, does nothing.
    void AddScale(int value);
    // The value must be listed (internal error otherwise).
    void RemoveScale(int value);
    const std::vector<int32_t>& Scales() const { return m_scales; }

    // Switches undo recording; switching it off forgets every record. Answers the previous state.
    bool SetUndoRecording(bool enable);
    bool IsRecording() const { return m_recording; }
    // Undoes every record of step >= step, newest first; the current step becomes step.
    void Rollback(int32_t step);
    int32_t CurrentStep() const { return m_currentStep; }
    // The step of the newest undo record, or -1 when none is kept.
    int32_t NewestUndoStep() const { return m_undo.GetTail() != nullptr ? m_undo.GetTail()->step : -1; }
    // Records a change of pattern (undoable) and re-derives its letter case from its name.
    void ModifyPattern(CCachePattern& pattern);
    // Records a change of pattern, then gives it key (its letter case from a non-empty name).
    void ModifyPattern(CCachePattern& pattern, const CCachePatternKey& key);
    // Appends one item per pattern, in the cache's order; each holds a reference to the cache.
    void GetItems(Mrw::CArray<Mrw::CPtr<IUserPatternItem>>& items) override;
    // Deletes the pattern of the item's id (undoable); nothing happens for an unknown id or a
    // null item.
    void DeleteItem(IUserPatternItem* item) override;

    CCachePattern* FindPatternById(int32_t id) const;
    const Mrw::CList<CCachePattern>& Patterns() const { return m_patterns; }
    int32_t PatternCount() const { return m_count; }
    int32_t MemorySize() const { return m_memory; }
    int32_t WidestFullPattern() const { return m_widestFull; }
    const CGraphemeSet& Graphemes() const { return m_graphemes; }

    // List maintenance, each one step (and a record when recording). The cache takes pattern.
    void InsertPattern(CCachePattern* after, CCachePattern* pattern);
    void DeletePattern(CCachePattern* pattern);
    void MoveToFront(CCachePattern* pattern);
    // A new pattern of key from the candidate at the head, after evicting one when full.
    CCachePattern* AddNewPattern(const CCachePatternKey& key, const CMetricImage& candidate,
                                 const CCandidateGray* gray, int grayLevel);
    bool IsFull() const;
    // Takes the next pattern id.
    static int32_t NextPatternId();

    // Replaces the whole content; for the file reader. Leaves the cache clean.
    void ReplaceContent(std::vector<std::unique_ptr<CCachePattern>> patterns, std::vector<int32_t> scales);

private:
    CCache();

    int32_t ComparePattern(const CCacheCompareCode& code, CCachePattern& pattern, int limit,
                           std::vector<CRecVariant>& variants);
    void AddCacheVariant(std::vector<CRecVariant>& variants, int distance, const CCachePattern& pattern,
                         int offsetX, int offsetY) const;
    bool ReinforceVariantPattern(CCachePatternKey& key, const CMetricImage& candidate,
                                 const CRecVariant& top, int step, bool store, int grayLevel,
                                 const CCandidateGray* gray);
    void LearnByMatch(const CCachePatternKey& key, const CMetricImage& candidate, int step,
                      bool store, int grayLevel, const CCandidateGray* gray);
    void RecordChange(const CCachePattern& pattern);
    void AppendUndoRecord(CCacheUndoRecord* record);
    void UndoRecord(CCacheUndoRecord& record);
    void Unlink(CCachePattern* pattern);
    void RebuildGraphemes();
    void Evict();

    Mrw::CList<CCachePattern> m_patterns;
    int32_t m_count = 0;
    int32_t m_memory = 0;
    int32_t m_widestFull = 0;
    Mrw::CList<CCacheUndoRecord> m_undo;
    int32_t m_currentStep = 1;
    int32_t m_cleanStep = 1;
    bool m_recording = false;
    CGraphemeSet m_graphemes;
    std::vector<int32_t> m_scales;
};
