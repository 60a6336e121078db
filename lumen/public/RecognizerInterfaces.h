// The host's side of a recognition session: parameters, enumerators, callbacks, page blocks
// and the session interface itself.
//
// Interfaces are abstract classes with a virtual base Mrw::IObject, shared through
// Mrw::CPtr. The session calls them on the caller's thread, one call at a time.
#pragma once

#include <cstdint>

#include "lumen/public/TextLanguage.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/Rect.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

// The page objects of a block and the result objects; declared in lumen/page/HostPageObjects.h
// and lumen/page/HostTextResults.h.
class IRecognizerImageSource;
class IRecognizerRegions;
class IRecognizerBlockLine;
class IRecognizerDropCap;
class IRecognizerPageObject;
class IRecognizerBlockText;

// The shape every host list shares. index runs from 0 to GetCount() - 1; InsertAt accepts
// GetCount() as well (appends). An index outside is the host's to refuse.
template <class T>
class IRecognizerObjectList : public virtual Mrw::IObject {
public:
    virtual int GetCount() const = 0;
    virtual Mrw::CPtr<T> GetAt(int index) const = 0;
    virtual void InsertAt(const Mrw::CPtr<T>& item, int index) = 0;
    virtual void RemoveAt(int index) = 0;
};

// A set of rectangles, made by name "Region" through the object factory (the host registers
// the class). Progress reports hand one holding the rectangle of the line just read.
class IRegion : public virtual Mrw::IObject {
public:
    // The bounding rectangle of the rectangles added; empty (all zeros) when none was.
    virtual Mrw::CRect GetRect() const = 0;
    virtual void AddRect(const Mrw::CRect& rect) = 0;
};

// Text type codes of the parameters.
enum : int {
    TEXT_TYPE_NORMAL = 0,
    TEXT_TYPE_TYPEWRITER = 1,
    TEXT_TYPE_MATRIX = 2,
    TEXT_TYPE_INDEX = 3,
    TEXT_TYPE_HANDPRINTED = 4,
    TEXT_TYPE_OCR_A = 5,
    TEXT_TYPE_OCR_B = 6,
    TEXT_TYPE_E13B = 7,
    TEXT_TYPE_CMC7 = 8,
};
// The name of a text type code; "Unknown" outside 0..8.
const char16_t* GetTextTypeName(int textType) noexcept;

// The part of the parameters that context analysis is built from. Serializable: two of them
// are the same context when their serializations are equal.
class IRecognizerContextParams : public virtual Mrw::IObject {
public:
    // The number of language settings of a single-character request (0 counts as 1).
    virtual int GetLanguageCount() const = 0;
    // The languages of the text, kept in the serialization (null by default: a context of no
    // languages).
    virtual Mrw::CPtr<ITextLanguage> GetTextLanguage() const { return nullptr; }
};

// The host's recognition parameters. Serializable: two parameters objects are the same
// parameters when their serializations are equal.
class IRecognizerParams : public virtual Mrw::IObject {
public:
    // Flags: kParamsFlagTraining asks for training (with a user patterns file and a user
    // pattern text).
    virtual uint32_t GetFlags() const = 0;
    // Style flags: 0x4 swaps the tips 4/5 and 6/7, 0x800 and 0x1000 add the "OCR_A" and
    // "GOTHIC" pattern subtypes to text type 0, 0x10000 turns the user pattern tip off.
    virtual uint32_t GetStyleFlags() const = 0;
    // One of the TEXT_TYPE_ codes (10 is the gothic text type).
    virtual int GetTextTypeCode() const = 0;
    virtual Mrw::CUnicodeString GetName() const = 0;
    virtual bool HasOption(uint32_t mask) const = 0;
    // A small kind index that context analysis reads (10 asks for a reduced search; 0 by
    // default).
    virtual int GetKindIndex() const { return 0; }
    // The 16-bit language identifiers of the parameters (none by default).
    virtual Mrw::CArray<uint16_t> GetLanguages() const { return {}; }
    // A style value; 10 or more gives the page driver's line style 0x1000000 (0 by default).
    virtual int GetStyleValue() const { return 0; }
    // The highlight threshold of the words read under these parameters: a character whose
    // certainty (0..4, 4 most certain) is not above it is marked doubtful. 0 by default; a
    // value outside 0..4 is refused by the page text (internal error).
    virtual int GetHighlightThreshold() const { return 0; }
    // The context parameters; never null.
    virtual Mrw::CPtr<IRecognizerContextParams> GetContextParams() const = 0;
    // The user patterns file; empty when none.
    virtual Mrw::CUnicodeString GetUserPatternsFileName() const = 0;
    // The text the teach dialog shows while training; training is asked for only when it is
    // not empty. Empty by default.
    virtual Mrw::CUnicodeString GetUserPatternText() const { return {}; }
    // The font of pattern names in the teach dialog: face (empty: the window layer's default)
    // and size in points (0: the face's default).
    virtual Mrw::CUnicodeString GetNameFontFace() const { return {}; }
    virtual int GetNameFontSize() const { return 0; }
    // Called once before the parameters are pooled, so that derived values are up to date.
    virtual void Prepare() = 0;
};

inline constexpr uint32_t kParamsFlagTraining = 0x10000;

// A read-only array of interfaces.
template <class T>
class IArray : public virtual Mrw::IObject {
public:
    virtual int GetSize() const = 0;
    // Not counted: lives as long as the array. An index outside [0, GetSize()) is an internal
    // error.
    virtual T* GetAt(int index) const = 0;
};

// A list of strings read front to back.
class IStringEnumerator : public virtual Mrw::IObject {
public:
    virtual void Reset() = 0;
    // The next string; false at the end.
    virtual bool Next(Mrw::CUnicodeString& text) = 0;
};

// The host's progress and tip callback of a page request.
class IRecognizerProgressCallback : public virtual Mrw::IObject {
public:
    // Progress in percent; false asks the page driver to stop.
    virtual bool OnProgress(int percent) = 0;
    // A condition the user could fix: its code, the block it concerns and a text.
    virtual void OnTip(int code, int blockIndex, const Mrw::CUnicodeString& text) = 0;
    // The page driver's report after each line: secondStage false for the first pass, true
    // for the second stage; percent 0..100; blockIndex the block's index in the array the
    // host passed; region holds the line's rectangle in page pixels (never null). False asks
    // the page to stop. By default answers OnProgress(percent).
    virtual bool OnProgress(bool secondStage, int percent, int blockIndex, IRegion* region) {
        (void)secondStage, (void)blockIndex, (void)region;
        return OnProgress(percent);
    }
};

// One block of a page request, as the page driver reads it.
class IRecognizerBlock : public virtual Mrw::IObject {
public:
    // The handle of the block's parameters in the session.
    virtual uint32_t GetParamsHandle() const = 0;
    // The block image's resolution in dots per inch.
    virtual int GetXResolution() const = 0;
    virtual int GetYResolution() const = 0;

    // What the page driver reads of a block (lumen/page/HostPageObjects.h tells how a host
    // drives a page). A host that gives blocks to RecognizePage implements all of them; the
    // bodies here raise an internal error, so one left out fails loudly. The block's
    // parameters are those of GetParamsHandle.
    // Bit 1: the block's lines get the line-style flag 0x4000000.
    virtual uint32_t GetFlags() const { MRW_INTERNAL_ERROR(); }
    virtual Mrw::CPtr<IRecognizerImageSource> GetImageSource() const { MRW_INTERNAL_ERROR(); }
    virtual Mrw::CPtr<IRecognizerRegions> GetRegions() const { MRW_INTERNAL_ERROR(); }
    // Handed to the image source's Read.
    virtual int GetReadParameter() const { MRW_INTERNAL_ERROR(); }
    // The text lines in reading order; a block without lines is not recognized.
    virtual Mrw::CPtr<IRecognizerObjectList<IRecognizerBlockLine>> GetLines() const {
        MRW_INTERNAL_ERROR();
    }
    virtual Mrw::CPtr<IRecognizerObjectList<IRecognizerDropCap>> GetDropCaps() const {
        MRW_INTERNAL_ERROR();
    }
    virtual Mrw::CPtr<IRecognizerObjectList<IRecognizerPageObject>> GetCoveringObjects() const {
        MRW_INTERNAL_ERROR();
    }
    virtual Mrw::CPtr<IRecognizerObjectList<IRecognizerPageObject>> GetCuttingObjects() const {
        MRW_INTERNAL_ERROR();
    }
    virtual Mrw::CPtr<IRecognizerBlockText> GetText() const { MRW_INTERNAL_ERROR(); }
    // 1 to 4: plain text, text beside pictures (2), text inside pictures (3), tables (4).
    virtual int GetStyleKind() const { MRW_INTERNAL_ERROR(); }
};
using CRecognizerBlocks = Mrw::CArray<Mrw::CPtr<IRecognizerBlock>>;

// The receiver of an image stream. The page driver hands one to the block's image source
// (IRecognizerImageSource::Read), which calls AddImageData with the next bytes of the stream;
// the image side of a single-character request has the same type.
class IRecognizerImageCallback : public virtual Mrw::IObject {
public:
    // Every callback of the module answers 0.
    virtual int GetFlags() const { return 0; }
    // The next byteCount bytes of the stream; a chunk may end anywhere, even inside a run
    // word. Bad data raises the module's error (which the source lets through).
    virtual void AddImageData(const void* data, int byteCount) {
        (void)data, (void)byteCount;
        MRW_INTERNAL_ERROR();
    }
};

// One variant of a single-character request: three 32-bit words.
struct CCharacterVariant {
    int32_t grapheme = 0;
    int32_t weight = 0;
    int32_t flags = 0;
    friend bool operator==(const CCharacterVariant&, const CCharacterVariant&) = default;
};

// One reading of a character among its recognition variants.
struct CRecognitionVariantEntry {
    uint8_t rawWeight = 0;
    int16_t normalizedWeight = 0;
    uint8_t secondCode = 0xFF;  // 0xFF when none
    int32_t variantClass = 0;   // the two-bit class
    Mrw::CUnicodeString text;   // the reading
};

// The result side of a single-character request, and (made by name
// "CharacterRecognitionVariants") the readings of one recognized character of a page, kept
// ordered by weight, highest first.
class ICharacterRecognitionVariants : public virtual Mrw::IObject {
public:
    // The array that the session fills; it allocates on the host's memory manager.
    virtual Mrw::CArray<CCharacterVariant>& GetVariants() = 0;
    // The readings; the bodies here raise an internal error, so a host that creates
    // "CharacterRecognitionVariants" implements them.
    virtual int GetCount() const { MRW_INTERNAL_ERROR(); }
    // Valid until the list changes.
    virtual const CRecognitionVariantEntry* GetAt(int index) const {
        (void)index;
        MRW_INTERNAL_ERROR();
    }
    virtual void InsertAt(const CRecognitionVariantEntry& entry, int index) {
        (void)entry, (void)index;
        MRW_INTERNAL_ERROR();
    }
    virtual void RemoveAt(int index) {
        (void)index;
        MRW_INTERNAL_ERROR();
    }
};

// The recognition session. The first four operations check their arguments; the last three
// have bodies that raise an internal error, so an implementation that leaves them out fails
// loudly.
class IRecognizerSession : public virtual Mrw::IObject {
public:
    // A handle (1-based) of the parameters in the session. Null parameters are an internal
    // error; text type 4 raises ERR_CANT_LOAD_DLL.
    virtual uint32_t AttachParams(const Mrw::CPtr<IRecognizerParams>& params) = 0;
    // Drops one reference of the handle; true while it is still referenced. With keep, the
    // pooled objects of a last reference stay until the next request.
    virtual bool ReleaseParams(uint32_t handle, bool keep) = 0;
    // Bit 0: the page was not completed; bit 1: the session's training state is 1.
    virtual uint8_t RecognizePage(const CRecognizerBlocks& blocks, IRecognizerProgressCallback* callback,
                                  uint32_t trainingValue) = 0;
    virtual void RecognizeCharacter(IRecognizerImageCallback* image,
                                    ICharacterRecognitionVariants* result, int32_t value1,
                                    int32_t value2, uint32_t handle, int32_t value3,
                                    int32_t value4) = 0;
    virtual void AddContextWords(uint32_t handle, IStringEnumerator* words);
    virtual void ClearContextWords(uint32_t handle);
    virtual void ReloadPatterns();
    // Fills letters (cleared first) with the letters of the language's alphabet that the
    // omnifont patterns of ordinary print hold no pattern of: a page of the language cannot
    // be read in its own letters while some are left. Empty when the language has no
    // alphabet or no omnifont base is linked in; a missing omnifont file raises as a page
    // request does.
    virtual void GetLettersWithoutPatterns(int16_t language, Mrw::CUnicodeSet& letters);
};
