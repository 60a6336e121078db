// The glue rules: a left fragment grapheme followed by a right fragment grapheme may be one
// glued grapheme (г then | is П, ( then ) is o). Each rule carries a flags word of conditions
// and two signed penalties for whoever merges the fragments. The table also widens a grapheme
// set to the fragments its graphemes are glued from, and to their class mates, so that a
// recognizer allowed to answer a letter may answer its pieces too.
//
// One process-wide table is made at start-up and destroyed at exit; read-only in between.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lumen/VidOvide/charclasses/GraphemeClasses.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"

namespace Lumen {

struct SGlueRule {
    int32_t left;
    int32_t right;
    int32_t glued;
    uint32_t flags;
    int32_t firstPenalty;
    int32_t secondPenalty;
};

class CGlueRuleTable {
public:
    // Rules are indexed by left grapheme ids below this bound; the set widening walks them too.
    static constexpr int IndexedIdsCount = 16384;

    // From the module's constants "GlueRules", "GlueRuleClasses" and "GlueRuleExcluded".
    CGlueRuleTable();
    // From the given rows, classes and excluded set (never added as class mates); for tests.
    CGlueRuleTable(const CGlueRuleRows& rows, const CGraphemeClasses& classes,
                   const CGraphemeSet& excluded);
    CGlueRuleTable(const CGlueRuleTable&) = delete;
    CGlueRuleTable& operator=(const CGlueRuleTable&) = delete;

    // The rules of a left grapheme, sorted by right id and then glued id; empty for ids
    // without rules and for ids outside 0..16383.
    std::span<const SGlueRule> Find(int left) const noexcept;
    // Every rule, sorted by left, right and glued id.
    std::span<const SGlueRule> Rules() const noexcept { return m_rules; }
    // Every right fragment of the rules.
    const CGraphemeSet& RightFragments() const noexcept { return m_rightFragments; }
    // The rows that named a grapheme the catalog lacks, as "left right glued", in table order.
    const std::vector<std::string>& LeftOut() const noexcept { return m_leftOut; }
    int GetClass(int id) const noexcept { return m_classes.GetClass(id); }

    // Adds to set, until nothing changes, the fragments of every glued grapheme in it and the
    // class mates of those fragments (the excluded graphemes never). An unbuilt set is an
    // internal error.
    void ExtendSet(CGraphemeSet& set) const;

private:
    void Build(const CGlueRuleRows& rows);
    bool ExtendSetOnce(CGraphemeSet& set) const;

    // The table's sets draw on the grapheme-set pool, which stays registered while it lives.
    struct SPoolUser {
        SPoolUser() { CGraphemeSet::InitAllocator(); }
        ~SPoolUser() { CGraphemeSet::ReleaseAllocator(); }
        SPoolUser(const SPoolUser&) = delete;
        SPoolUser& operator=(const SPoolUser&) = delete;
    };
    struct SRange {
        uint32_t first = 0;
        uint32_t end = 0;
    };
    SPoolUser m_poolUser;
    std::vector<SRange> m_index;
    CGraphemeSet m_rightFragments;
    std::vector<SGlueRule> m_rules;
    std::vector<std::string> m_leftOut;
    CGraphemeClasses m_classes;
    CGraphemeSet m_excluded;
};

// The process-wide table: Create makes it once (a second call is an internal error), Destroy
// frees it, Get needs it made.
void CreateGlueRuleTable();
void DestroyGlueRuleTable() noexcept;
const CGlueRuleTable& GetGlueRuleTable();

}  // namespace Lumen
