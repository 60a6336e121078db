// The host's side of a recognition session: parameters, enumerators, callbacks, page blocks
// and the session interface itself.
//
// Interfaces are abstract classes with a virtual base Mrw::IObject, shared through
// Mrw::CPtr. The session calls them on the caller's thread, one call at a time.
#pragma once

#include <cstdint>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"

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
};

// The host's recognition parameters. Serializable: two parameters objects are the same
// parameters when their serializations are equal.
class IRecognizerParams : public virtual Mrw::IObject {
public:
    virtual uint32_t GetFlags() const = 0;
    // Style flags: 0x4 swaps the tips 4/5 and 6/7, 0x800 and 0x1000 add the "OCR_A" and
    // "GOTHIC" pattern subtypes to text type 0, 0x10000 turns the user pattern tip off.
    virtual uint32_t GetStyleFlags() const = 0;
    // One of the TEXT_TYPE_ codes (10 is the gothic text type).
    virtual int GetTextTypeCode() const = 0;
    virtual Mrw::CUnicodeString GetName() const = 0;
    virtual bool HasOption(uint32_t mask) const = 0;
    // The context parameters; never null.
    virtual Mrw::CPtr<IRecognizerContextParams> GetContextParams() const = 0;
    // The user patterns file; empty when none.
    virtual Mrw::CUnicodeString GetUserPatternsFileName() const = 0;
    // Called once before the parameters are pooled, so that derived values are up to date.
    virtual void Prepare() = 0;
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
};

// One block of a page request, as the page driver reads it.
class IRecognizerBlock : public virtual Mrw::IObject {
public:
    // The handle of the block's parameters in the session.
    virtual uint32_t GetParamsHandle() const = 0;
    // The block image's resolution in dots per inch.
    virtual int GetXResolution() const = 0;
    virtual int GetYResolution() const = 0;
};
using CRecognizerBlocks = Mrw::CArray<Mrw::CPtr<IRecognizerBlock>>;

// The image side of a single-character request; its operations are the single-character
// recognizer's.
class IRecognizerImageCallback : public virtual Mrw::IObject {};

// One variant of a single-character request: three 32-bit words.
struct CCharacterVariant {
    int32_t grapheme = 0;
    int32_t weight = 0;
    int32_t flags = 0;
    friend bool operator==(const CCharacterVariant&, const CCharacterVariant&) = default;
};

// The result side of a single-character request.
class ICharacterRecognitionVariants : public virtual Mrw::IObject {
public:
    // The array that the session fills; it allocates on the host's memory manager.
    virtual Mrw::CArray<CCharacterVariant>& GetVariants() = 0;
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
};
