// The dictionary automaton: a minimal acyclic automaton of a language's word forms, its file
// (.ldic), its checked reader and its builder (incremental construction over sorted words, after
// Daciuk, Mihov, Watson and Watson, "Incremental construction of minimal acyclic finite-state
// automata", 2000).
//
// File layout, all numbers little-endian:
//   offset size
//    0      4   magic "LDIC"
//    4      4   version (1)
//    8      2   language id (LangInfo)
//   10      1   source: 1 a word list only, 2 an affix dictionary (with or without a list)
//   11      1   0
//   12      4   A  characters of the alphabet
//   16      4   P  ICONV pairs
//   20      4   G  IGNORE characters
//   24      4   S  states (at least 1)
//   28      4   E  edges
//   32      4   V  other languages the file serves (its language's variants)
//   36    2*A   the alphabet, UTF-16 units, strictly ascending
//     .   4*P   ICONV pairs: the character read (2), the character stored (2)
//     .   2*G   the IGNORE characters, strictly ascending
//     .   2*V   the languages served, LangInfo ids, strictly ascending
//     .   0/2   zero padding to a multiple of 4
//     .   8*S   states: first edge (4), edge count (2), flags (1), weight tier (1)
//     .   8*E   edges: target state (4), character (2, never 0), 0 (2)
//   The file ends there. The root is state S-1. The edges of a state are its own range of the
//   edge table, strictly ascending by character, and every target is a lower state than its
//   source, so the automaton has no cycle and every walk ends after at most S steps.
//   State flags: bit 0 a word ends here, then the compound marks of that word (kMark*); a state
//   that ends no word has flags and tier 0. Tiers: 0 to kMaxTier, higher for a commoner form
//   (kTierWordList a form of the word list only, kTierAffixed a form made by an affix rule,
//   kTierStem a stem as the dictionary lists it).
//
// Thread safety: a loaded automaton is read-only and may be shared by threads.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Marrow/UnicodeString.h"

namespace Morphology {

constexpr uint32_t kLdicVersion = 1;
constexpr uint8_t kSourceWordList = 1;
constexpr uint8_t kSourceAffix = 2;

constexpr uint8_t kFinal = 1;
constexpr uint8_t kMarkBegin = 2;         // may begin a compound
constexpr uint8_t kMarkMiddle = 4;        // may stand inside a compound
constexpr uint8_t kMarkEnd = 8;           // may end a compound
constexpr uint8_t kMarkPermit = 16;       // affixes allowed at a compound boundary
constexpr uint8_t kMarkOnlyCompound = 32; // only inside a compound, never alone
constexpr uint8_t kFlagsMask = 63;

constexpr uint8_t kTierWordList = 1;
constexpr uint8_t kTierAffixed = 2;
constexpr uint8_t kTierStem = 3;
constexpr uint8_t kMaxTier = 7;

// The largest file the reader takes (a bound on what a bad file can make it allocate).
constexpr size_t kLdicMaxFileBytes = size_t(1) << 30;

// What a file says besides its automaton.
struct CDictionaryHeader {
    int16_t languageId = 0;
    uint8_t source = kSourceWordList;
    std::u16string alphabet;                            // ascending
    std::vector<std::pair<char16_t, char16_t>> iconv;   // read → stored
    std::u16string ignore;                              // ascending
    std::vector<int16_t> served;                        // ascending
};

class CDictionaryAutomaton {
public:
    // Reads path. A file that cannot be opened or is not a regular file raises
    // ERR_CANT_OPEN_FILE, a bad layout ERR_BAD_ARCHIVE and another version
    // ERR_BAD_ARCHIVE_VERSION, each naming path.
    void Load(const Mrw::CUnicodeString& path);
    // The same checks over bytes in memory; name is the file named by the errors.
    void Parse(std::vector<uint8_t> bytes, const Mrw::CUnicodeString& name);
    // The header of path alone, with the errors of Load for everything up to the automaton and
    // the file's size checked against the automaton's counts; the automaton itself is not read.
    static CDictionaryHeader ReadHeader(const Mrw::CUnicodeString& path);

    const CDictionaryHeader& Header() const noexcept { return m_header; }
    int32_t StateCount() const noexcept { return m_stateCount; }
    int32_t EdgeCount() const noexcept { return m_edgeCount; }
    int32_t Root() const noexcept { return m_stateCount - 1; }

    // The state reached from state by ch, -1 when none. state must be a valid state.
    int32_t Step(int32_t state, char16_t ch) const noexcept;
    uint8_t Flags(int32_t state) const noexcept { return Byte(StateAt(state) + 6); }
    bool IsFinal(int32_t state) const noexcept { return Flags(state) & kFinal; }
    uint8_t Tier(int32_t state) const noexcept { return Byte(StateAt(state) + 7); }
    // The outgoing edges of state, by index 0..OutDegree-1 in ascending character order.
    int32_t OutDegree(int32_t state) const noexcept { return U16(StateAt(state) + 4); }
    char16_t EdgeChar(int32_t state, int32_t i) const noexcept {
        return U16(EdgeAt(U32(StateAt(state)) + i) + 4);
    }
    int32_t EdgeTarget(int32_t state, int32_t i) const noexcept {
        return int32_t(U32(EdgeAt(U32(StateAt(state)) + i)));
    }
    // Whether word (after nothing is mapped) is a form, and its state; -1 when not.
    int32_t Find(std::u16string_view word) const noexcept;

private:
    size_t StateAt(int32_t s) const noexcept { return m_states + size_t(s) * 8; }
    size_t EdgeAt(uint32_t e) const noexcept { return m_edges + size_t(e) * 8; }
    uint8_t Byte(size_t at) const noexcept { return m_bytes[at]; }
    uint16_t U16(size_t at) const noexcept { return uint16_t(m_bytes[at] | m_bytes[at + 1] << 8); }
    uint32_t U32(size_t at) const noexcept {
        return uint32_t(m_bytes[at]) | uint32_t(m_bytes[at + 1]) << 8 | uint32_t(m_bytes[at + 2]) << 16 |
               uint32_t(m_bytes[at + 3]) << 24;
    }

    std::vector<uint8_t> m_bytes;
    CDictionaryHeader m_header;
    int32_t m_stateCount = 0;
    int32_t m_edgeCount = 0;
    size_t m_states = 0;
    size_t m_edges = 0;
};

// Builds the minimal automaton of words added in strictly ascending order (by UTF-16 unit);
// adding a word equal to the last one joins their flags and keeps the higher tier. A word out of
// order, an empty word or one holding a zero is an internal error.
class CAutomatonBuilder {
public:
    CAutomatonBuilder();
    void Add(std::u16string_view word, uint8_t marks, uint8_t tier);
    // The file's bytes; the builder is spent afterwards.
    std::vector<uint8_t> Finish(const CDictionaryHeader& header);
    // The words added (distinct).
    size_t WordCount() const noexcept { return m_words; }

private:
    struct CNode {
        uint8_t flags = 0;
        uint8_t tier = 0;
        std::vector<std::pair<char16_t, uint32_t>> edges;  // the last may lead to an unfrozen node
    };
    // Replaces the unfrozen path below depth by frozen states, sharing equal ones.
    void FreezeFrom(size_t depth);
    uint32_t Freeze(const CNode& node);

    std::vector<CNode> m_path;  // m_path[i] is the node after the first i letters of m_last
    std::u16string m_last;
    std::vector<CNode> m_frozen;
    std::unordered_map<std::string, uint32_t> m_register;
    size_t m_words = 0;
};

// Writes bytes to path through a temporary file beside it and a rename; a failure raises
// ERR_FILE_IO naming path and leaves an earlier file there unchanged.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace Morphology
