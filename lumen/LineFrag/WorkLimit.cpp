#include "lumen/LineFrag/WorkLimit.h"

#include "lumen/LineFrag/GLD.h"

namespace LineFrag {

bool IsWorkLimitExceeded(const IFragmentWork& fragment)
{
    return fragment.WorkCounter() > (fragment.HasLargeWorkLimit() ? LargeWorkLimit : WorkLimit);
}

bool StopOnWorkLimit(CGLD& graph, IFragmentWork& fragment)
{
    if (!IsWorkLimitExceeded(fragment)) return false;
    CGLDVertex* last = graph.Last();
    if (!fragment.IsCutShort()) fragment.MarkCutShort(last != nullptr && !last->IsFinal());
    if (last != nullptr && !last->IsFinal()) last->SetFinal();
    return true;
}

}  // namespace LineFrag
