// The host's page objects: the blocks of a page request with their lines, drop capitals,
// regions, covering and cutting objects, image source and result container.
//
// How a host drives a page
// ------------------------
// The host implements every interface of this header and of HostTextResults.h; the module
// implements none of them and only calls them, on the caller's thread, one call at a time.
//  1. It creates a session ("TypographicRecognizerSession") and attaches its parameters
//     (IRecognizerParams), keeping the handle.
//  2. For every text block of the page it makes an IRecognizerBlock whose GetParamsHandle is
//     that handle, whose GetImageSource streams the page (or the block's part of it), whose
//     GetLines lists the host's text lines (IRecognizerBlockLine) in reading order, and whose
//     GetText is an IRecognizerBlockText with an empty line list.
//  3. It registers with the object factory (Mrw::RegisterCreateObjectFunction) the creatable
//     classes the module makes by name: "Region" (an IRegion), "RecognizerTextLine",
//     "RecognizerTextWord", "RecognizerTextWordVariant" and "CharacterRecognitionVariants"
//     (HostTextResults.h). The result objects are created with the memory manager that was
//     current when the host called the session, so they outlive the call.
//  4. It calls RecognizePage with the blocks and, optionally, a progress callback.
// During the call the module:
//  - reads every block's lines and sizes, then each image source once per block through
//    Read(region, callback, ...): the source streams the region's lines top first into the
//    module's IRecognizerImageCallback::AddImageData in chunks of any size (bilevel run words
//    or gray bytes, see IRecognizerImageSource);
//  - sets every block's text state: 0 waiting, 1 being recognized, 2 done;
//  - appends result lines to the block's GetText()->GetLines() (one per host line, in the
//    host's order, made by name as needed), inserts words into their GetWords() and variants
//    into the words' GetVariants(), and fills the variants;
//  - after each line reports OnProgress(false, percent, host block index, region of the
//    line); answering false stops the page (the session's answer then has bit 0 set), and
//    what was written stays.
// With the configuration value "LinesExtractionOnly" set, nothing is recognized: every host
// line gets one word whose single variant spells the line's layout
// ("Line:U=..,B=..,H=..,UB=..,LB=..,L=..,R=..", one character a letter, each with the line's
// rectangle) and each drop capital one "DropCap:l,t,r,b" word.
//
// All coordinates are pixels of the block's image, y growing downwards; rectangles are
// (left, top, right, bottom) with right and bottom exclusive.
#pragma once

#include <cstdint>

#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/Rect.h"

class IRecognizerTextLine;

// A region of the block image: a set of rectangles with a bounding rectangle. Made by a
// region factory (IRecognizerRegions::Create) or held by a drop capital.
class IRecognizerRegion : public virtual Mrw::IObject {
public:
    virtual Mrw::CPtr<IRecognizerRegion> Clone() const = 0;
    // Makes the region the one rectangle given.
    virtual void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // Takes rect out of the region (the parts of the block beside a cutting object).
    virtual void CutRect(const Mrw::CRect& rect) = 0;
    // Unites rect with the region.
    virtual void AddRectangle(const Mrw::CRect& rect) = 0;
    // Makes this region equal to other.
    virtual void CopyFrom(const IRecognizerRegion& other) = 0;
    virtual bool IsEmpty() const = 0;
    // The bounding rectangle; empty (all zeros) for an empty region.
    virtual Mrw::CRect GetRect() const = 0;
};

// The region factory of a block or of a page object.
class IRecognizerRegions : public virtual Mrw::IObject {
public:
    // A new region covering the whole block; never null.
    virtual Mrw::CPtr<IRecognizerRegion> Create() = 0;
    // Replaces rects by the rectangles that make up the block (or the object).
    virtual void GetRectangles(Mrw::CArray<Mrw::CRect>& rects) const = 0;
};

// The object a host line may carry (IRecognizerBlockLine::GetObject).
class IRecognizerLineObject : public virtual Mrw::IObject {
public:
    virtual int32_t GetValue() const = 0;
};

// One text line as the host's layout found it.
class IRecognizerBlockLine : public virtual Mrw::IObject {
public:
    // Bit 0: the text does not continue into the next line. Bit 1: L and R limit the line.
    virtual uint32_t GetFlags() const = 0;
    // The base line, the top of the letters (B - U is the line height, at least 1).
    virtual int32_t B() const = 0;
    virtual int32_t U() const = 0;
    // The band of image lines read for the line: [UB, LB), UB <= U < B <= LB.
    virtual int32_t UB() const = 0;
    virtual int32_t LB() const = 0;
    // Left and right ends; 0 and 32767 mean no limit.
    virtual int32_t L() const = 0;
    virtual int32_t R() const = 0;
    // The line's object, or null.
    virtual Mrw::CPtr<IRecognizerLineObject> GetObject() const = 0;
};

// A drop capital found by the host.
class IRecognizerDropCap : public virtual Mrw::IObject {
public:
    virtual Mrw::CPtr<IRecognizerRegion> GetRegion() const = 0;
    // The 0-based line of its block that it belongs to.
    virtual int GetLineIndex() const = 0;
};

// A page object that may cover or cut lines of a block (pictures, rules, frames).
class IRecognizerPageObject : public virtual Mrw::IObject {
public:
    virtual int GetKind() const = 0;
    virtual Mrw::CPtr<IRecognizerRegions> GetRegions() const = 0;
    // A size in pixels that the layout rules compare with distances.
    virtual int GetSize() const = 0;
};

// The result container of a block.
class IRecognizerBlockText : public virtual Mrw::IObject {
public:
    // The result lines; the module appends lines (made by name "RecognizerTextLine") until
    // the list holds a line for every host line it writes to.
    virtual Mrw::CPtr<IRecognizerObjectList<IRecognizerTextLine>> GetLines() = 0;
    // 0: waiting for recognition; 1: being recognized; 2: done (also for blocks without
    // lines). A block that stays at 1 or 0 after the call was not finished.
    virtual void SetState(int state) = 0;
};

// The image of a block, streamed on request.
class IRecognizerImageSource : public virtual Mrw::IObject {
public:
    // Bit 0: gray data can be delivered. Bit 2: copied into every line request.
    virtual uint32_t GetCapabilities() const = 0;
    // The image size in pixels.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Dots per inch, the same for every block of a page; 0 or less is refused as bad input.
    virtual int GetResolution() const = 0;
    // Two integers handed on to every line request unchanged.
    virtual Mrw::CPoint GetPoint() const = 0;
    // Streams the lines of region's bounding rectangle, top line first, into
    // callback.AddImageData, in chunks of any size, and returns when all its lines are
    // streamed (or earlier, when the callback raises). The stream is:
    //  - bilevel (gray false): for each line, its black runs as 32-bit little-endian words,
    //    start in the low 16 bits and exclusive end in the high 16 bits, relative to the
    //    region's left, increasing and within the region's width, then the terminator
    //    0xFFFF7FFF;
    //  - gray (gray true): width bytes a line, one a pixel, measuring ink: 0 blank paper,
    //    255 full ink (the value 1 is reserved and reads as an excluded pixel).
    // parameter (at least 1) and fill (0xFEFEFE) are the host's own and passed through. The
    // answer is handed back to the module's caller unchanged. Exceptions raised by the
    // callback (cancellation, bad data) must be let through.
    virtual int Read(const IRecognizerRegion& region, IRecognizerImageCallback& callback, bool gray,
                     int parameter, uint32_t fill) = 0;
};
