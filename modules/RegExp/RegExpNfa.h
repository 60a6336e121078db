// The automaton of a regular expression: a Thompson NFA over UTF-16 code units, built from the
// regular subset of the PCRE2 syntax and matched against whole words by stepping sorted,
// duplicate-free sets of its states.
//
// Syntax: literals; escapes of any non-alphanumeric character, \t \n \r \f \e \a, \xhh and
// \x{h...}, the classes \d \D \s \S \w \W (ASCII, as PCRE2 without Unicode properties);
// classes [...] and [^...] with ranges and those escapes; "." for any code unit; groups (...)
// and (?:...); "|"; the quantifiers ? * + {m} {m,} {m,n}, each optionally lazy ("?" after it,
// which does not change what a whole word matches). Everything else PCRE2 knows (anchors,
// back references, lookaround, atomic groups, possessive quantifiers, options, \p, \Q...) is
// refused with its offset.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

namespace RegExp {

// Sorted, disjoint, non-adjacent inclusive ranges of code units.
using CRanges = std::vector<std::pair<char16_t, char16_t>>;

bool RangesHave(const CRanges& ranges, char16_t c) noexcept;

// Why an expression does not compile, and where (an offset in code units).
struct SSyntaxError {
    std::u16string reason;
    int offset = 0;
};

class CNfa {
public:
    enum : uint8_t { kChar, kSplit, kJump, kMatch };
    struct SNode {
        uint8_t kind;
        int32_t out = -1;   // kChar, kJump, kSplit: the next state
        int32_t out2 = -1;  // kSplit: the other next state
        int32_t cls = -1;   // kChar: index into classes
    };

    // Parses and builds; false with error filled when the expression is refused or a bound
    // (kRegExpMaxLength, kRegExpMaxNfaStates, kRegExpMaxRepeat) is passed.
    bool Build(std::u16string_view expression, SSyntaxError& error);

    // The closed start set (sorted, only kChar and kMatch states).
    const std::vector<int32_t>& Start() const { return m_start; }
    // The closed set reached from positions by one of the alternatives allowed by allowed (a
    // predicate on a code unit). Sorted, duplicate-free; empty when nothing moves.
    template <class Allowed>
    void Step(const std::vector<int32_t>& positions, const char16_t* alternatives, Allowed allowed,
              std::vector<int32_t>& out) const;
    bool IsAccepting(const std::vector<int32_t>& positions) const {
        return !positions.empty() && positions.back() == m_match;
    }
    // Every code unit some kChar state consumes.
    Mrw::CUnicodeSet Characters() const;
    int NodeCount() const { return static_cast<int>(m_nodes.size()); }

private:
    void Close(int32_t node, std::vector<int32_t>& out) const;

    std::vector<SNode> m_nodes;
    std::vector<CRanges> m_classes;
    std::vector<int32_t> m_start;
    int32_t m_match = -1;  // the highest index: accepting sets end with it when sorted
};

// Scratch marks of the closure, one array per thread.
std::vector<uint32_t>& ClosureMarks(size_t size, uint32_t& stamp);

template <class Allowed>
void CNfa::Step(const std::vector<int32_t>& positions, const char16_t* alternatives,
                Allowed allowed, std::vector<int32_t>& out) const {
    out.clear();
    uint32_t stamp = 0;
    std::vector<uint32_t>& marks = ClosureMarks(m_nodes.size(), stamp);
    thread_local std::vector<int32_t> stack;
    stack.clear();
    for (int32_t p : positions) {
        const SNode& n = m_nodes[p];
        if (n.kind != kChar) continue;
        const CRanges& cls = m_classes[n.cls];
        bool moves = false;
        for (const char16_t* a = alternatives; *a && !moves; ++a)
            moves = RangesHave(cls, *a) && allowed(*a);
        if (!moves || marks[n.out] == stamp) continue;
        stack.push_back(n.out);
        marks[n.out] = stamp;
        while (!stack.empty()) {
            const int32_t s = stack.back();
            stack.pop_back();
            const SNode& m = m_nodes[s];
            if (m.kind == kChar || m.kind == kMatch) {
                out.push_back(s);
                continue;
            }
            for (int32_t t : {m.out, m.kind == kSplit ? m.out2 : -1})
                if (t >= 0 && marks[t] != stamp) {
                    marks[t] = stamp;
                    stack.push_back(t);
                }
        }
    }
    std::sort(out.begin(), out.end());
}

}  // namespace RegExp
