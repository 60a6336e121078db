// The differential routines of assembly B that settle a pair by the classifiers and the
// shape of the character. Each appends its features in a fixed order through the shared
// block and probes (DiffBlock.h), or ends with a verdict.
#include "lumen/Spl/Native/DiffBlock.h"
#include "lumen/Spl/Native/NativeCode.h"

namespace SplNative::AssemblyB {

using DiffBlock::EItem;

// The classifiers' relations of the pair alone: raster, contour, omnifont. One body for the
// routines 331, 393, 453, 475 and 491.
bool Routine331(TContext context, TVector pair, TVector out) {
    DiffBlock::AddBlock(context, pair, out, {EItem::cR, EItem::rC, EItem::rO});
    return true;
}

}  // namespace SplNative::AssemblyB
