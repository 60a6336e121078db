// Geometric tests of a connected area against the line around it: whether a small area is a
// mark above or below the letters, a bar, a piece lying in a reference band or an interval of
// the line, or a part of a neighbouring letter. The complex reading of a fragment combines
// them; every threshold is a fixed fraction of the line height, compared exactly in 64 bits.
//
// The neighbours of an area are its siblings in its tree, which must be sorted by centre
// (CompareAreaCentres) for the neighbour searches to see the nearest ones.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/ConnectedArea.h"
#include "platform/Marrow/Rect.h"

// A horizontal interval of the line. Kind 0 has no left end (only to counts), kind 1 no
// right end (only from), kind 2 both; to is exclusive like a rectangle's right. An area lies
// in it when its columns do.
struct SAreaInterval {
    int32_t from = 0;
    int32_t to = 0;
    int32_t kind = 2;
};

// The line around the fragment, as the complex reading describes it (y grows downwards). The
// line height H = baseline - topLine must be above 0: any other is an internal error of every
// test.
struct SAreaLineGeometry {
    int32_t baseline = 0;
    int32_t topLine = 0;
    int32_t lowerLine = 0;  // the descender line
    int32_t upperLine = 0;  // the ascender line
    int32_t capLine = 0;
    int32_t belowLimit = 0;  // rows from here down lie below the line's letters
    uint32_t flags = 0;      // 0x20, 0x100, 0x200 and 0x400 are read
    uint8_t markLimit = 0;   // when not 0, upper bars must start above markBase + markSpan / 2
    int32_t markBase = 0;
    int32_t markSpan = 0;
    std::vector<SAreaInterval> intervals;
    Mrw::CRect references[2];  // empty rectangles are not looked at
    // A language of the Thai group is among the current recognition languages: its vowel and
    // tone marks sit over letters and beside them. Set by the caller, who knows the parameters.
    bool thai = false;

    int32_t Height() const noexcept { return baseline - topLine; }
};

// The complex reading's rule for whether neighbour takes area as a part of its letter. The
// mode is the caller's: IsUpperMark asks with 1 for a piece reaching the ascender line and
// with 0 for one above the top and cap lines.
class IAreaAttachmentRule {
public:
    virtual ~IAreaAttachmentRule() = default;
    virtual bool Accepts(const CConnectedAreaExt& area, const CConnectedAreaExt& neighbour,
                         int mode) const = 0;
};

// With the Thai group: the area's centre lies within [neighbour.left, neighbour.right].
// Otherwise the neighbour is at least H/2 high and reaches H/5 below the base line, the area
// starts at most min(neighbour height, H)/2 below the neighbour, and lies within the
// neighbour's columns widened by H/8 on both sides.
bool IsAttachedTo(const SAreaLineGeometry& line, const CConnectedAreaExt& area,
                  const CConnectedAreaExt& neighbour);
// An area at most H/2 high (3H/5 with the Thai group) and H wide is offered to rule, with
// mode, for its neighbours within H of its centre: left ones nearest first, then right ones;
// true at the first that accepts.
bool FindAttachingNeighbour(const SAreaLineGeometry& line, const CConnectedAreaExt& area, int mode,
                            const IAreaAttachmentRule& rule);
// An area at most H high and H/2 wide: whether a neighbour within H of its centre (left ones
// first) holds it by IsAttachedTo.
bool HasAttachedNeighbour(const SAreaLineGeometry& line, const CConnectedAreaExt& area);
// A long, solid, flat bar (a dash, an underline, a stroke): at least 4 times as wide as high,
// at least H/2 wide, at most H/2 high, with runs in at least 4/5 of its rows' count and
// pixels over at least a quarter of its rectangle. A zero height raises ERR_DIVIDE_ZERO.
bool IsBarShape(const SAreaLineGeometry& line, const CConnectedAreaExt& area);
// Whether the area lies vertically within one of the reference rectangles and is a bar.
bool IsInReferenceBand(const SAreaLineGeometry& line, const CConnectedAreaExt& area);
// Whether an interval of the line holds the area; under flag 0x400 an interval of kind 2
// counts only for an area whose height differs from H by at least H/5.
bool IsInInterval(const SAreaLineGeometry& line, const CConnectedAreaExt& area);
// A mark above the letters: a small piece reaching the ascender line and ending near the top
// line that no neighbour takes in mode 1; or one ending above the top and cap lines that no
// neighbour takes in mode 0; or a bar above the top line (unless flag 0x20 stands without
// 0x100 and 0x200) starting within the mark limit when there is one.
bool IsUpperMark(const SAreaLineGeometry& line, const CConnectedAreaExt& area,
                 const IAreaAttachmentRule& rule);
// A mark below the letters: starting at the below limit under flags 0x100 or 0x200; or
// reaching the descender line and starting under the base line with runs shorter than 3H
// (not with the Thai group); or starting 11H/20 under the base line as a bar (any shape with
// the Thai group); or starting at the below limit, no bar and no neighbour's part.
bool IsLowerMark(const SAreaLineGeometry& line, const CConnectedAreaExt& area);
