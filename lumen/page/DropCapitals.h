// Drop capitals: the regions a host hands over as holding one large initial letter are tested
// (the black box must fill the region, no empty row), classified as one character through the
// classifier front end and kept for the lines of their block, which ask for theirs when their
// fragments are built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/VidOvide/results/RecResult.h"
#include "platform/Marrow/Rect.h"

class IRecognizerBlock;
class IRecognizerParams;
struct CLineRequest;

// One accepted drop capital.
struct SDropCapital {
    int32_t block = -1;       // the block whose lines follow it
    int32_t line = 0;         // the 0-based line of that block it belongs to
    CRLEImage image;          // the black box of the region
    CShortRecResult result;   // at most 8 variants
    Mrw::CRect rect;          // page coordinates
};

namespace DropCapitals {

// The candidate test over a region's image (read over regionRect, whose size it must have:
// ERR_LU_BAD_PAGE_INPUT otherwise). Fills the candidate's black box in page coordinates and
// its image; false for no ink, a black box that leaves more than half its width or height of
// the region free (unless anySize), or an empty row inside the box.
bool IsCandidate(const CRLEImage& image, const Mrw::CRect& regionRect, bool anySize, Mrw::CRect& box, CRLEImage& cropped);

// Whether the omnifont classification is made: less than three times as wide as high and
// less than three times as high as wide.
bool WantsOmnifont(int width, int height);

// The weight a best variant needs: above 39 for a letter of the alphabet (a translation with
// flag 8 and without flags 1 and 2 whose characters all lie in alphabet), above 42 otherwise.
bool Accepts(const CShortRecResult& result, const std::u16string& alphabet);

// The characters of the recognition alphabet of a parameters handle of the current session:
// every character of a translation of a grapheme in its context's grapheme set. Empty without
// a session or while the context has no grapheme set.
std::u16string SessionAlphabet(uint32_t paramsHandle);

// Classifies a candidate as one character through the accents recognizer interface: its
// request carries bit 0 of its extra flags when the omnifont pass is wanted and bit 1 for the
// setting "UseRasterGeometry". Variants below 30 and the unknown character are dropped; at
// most 8 are kept.
CShortRecResult Classify(const CRLEImage& image, const Mrw::CRect& rect);

// The finder over a block's drop-capital list: nothing when the parameters' flags have 0x100;
// else each listed region is read, tested, classified and, when accepted, recorded.
std::vector<SDropCapital> Find(uint32_t paramsFlags, IRecognizerBlock& block, int blockIndex,
                               const std::u16string& alphabet);

// The page's list, kept from the block's recognition until the next block's (one session, one
// thread); firstLineNumber is the 1-based page number of the block's first line, which turns a
// line's page number into its line of the block.
void SetPageList(std::vector<SDropCapital> list, int firstLineNumber = 1);
const std::vector<SDropCapital>& GetPageList();

// The drop capital of a line: among the records of its block and line, the one reaching
// furthest right (the first on ties); its rectangle brought into the line's coordinates
// (scaled by scaleShift, a left shift when positive, and moved by minus the line's origin).
bool ForLine(int blockIndex, int lineIndex, int scaleShift, int originX, int originY, CShortRecResult& result,
             Mrw::CRect& rect);

// The drop capital of the line a request describes (its block, its page line number, its scale
// and origin), with the capital's image brought to the line's scale.
bool ForLine(const CLineRequest& line, CShortRecResult& result, Mrw::CRect& rect, CRLEImage& image);

}  // namespace DropCapitals
