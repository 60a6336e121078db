// Confusable twins: one letter under accents that recognition confuses on the image.
#include "lumen/Context/RasterTwins.h"

#include "lumen/VidOvide/graphemes/AccentTables.h"

namespace Context {

namespace {

bool Confused(int from, int to)
{
    for (const CAccentConfusion& c : GetAccentConfusions(from))
        if (c.to == to) return true;
    return false;
}

}  // namespace

bool AreConfusableTwins(int32_t a, int32_t b)
{
    // Equal ids return before the accent rules below, so even a look-alike grapheme is its own
    // twin.
    if (a == b) return true;
    const CGridAccentTable& table = GetAccentTable();
    const CGridAccentTable::CEntry ea = table[a], eb = table[b];
    if (ea.base != eb.base || ea.kind == LookAlikeAccent || eb.kind == LookAlikeAccent) return false;
    // The range is checked before the kinds are used to look up confusions.
    if (ea.kind < 0 || ea.kind >= AccentKindsCount || eb.kind < 0 || eb.kind >= AccentKindsCount) return false;
    // Confusion lists are directional, so both orders are tried, which keeps the answer the same
    // when a and b are swapped.
    return Confused(ea.kind, eb.kind) || Confused(eb.kind, ea.kind);
}

}  // namespace Context
