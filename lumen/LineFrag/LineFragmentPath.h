// The rules by which a line fragment reads its graph once it is built: the best path, the
// space marks between the characters on it, the thinning of runs of one-letter words, the
// character width limits by script, and the sorted word-break positions. They work on plain
// views of the graph that the fragment fills, so that they can be checked on any graph.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/results/RecResult.h"

class CContextGraphemeSet;
class COverhangTable;

namespace LineFrag {

// Space marks of a vertex (its flag byte's low three bits).
enum : uint8_t {
    SM_Candidate = 0x1,
    SM_Sure = 0x2,
    SM_WordBreak = 0x4,
    SM_All = 0x7,
};

// Whether a variant may be read in the current language: its grapheme is in the alphabet.
// A null alphabet admits nothing.
bool InAlphabet(const CContextGraphemeSet* alphabet, int grapheme);

// The weight an arc scores with: the first variant that qualifies (in the alphabet and, on an
// arc between two weak cuts, without the minus and plus marks), less 5 for a grapheme that
// stands for more than one character and 5 for a variant whose flags' low four bits are 4;
// 0 when none qualifies.
int PathWeight(const CShortRecResult& variants, bool onWeakCuts, const CContextGraphemeSet* alphabet);

struct SPathArc {
    int target = 0;          // index of the target vertex, after the source in list order
    bool decided = false;    // rejected or decided otherwise: never on a path
    bool onWeakCuts = false; // both ends answer cut strength 0
    int widthQuality = 256;  // 256 stands for 1
    bool merged = false;     // a glue rule's reading of two pieces: it never wins a tie
    int mergeBonus = 0;      // merged: how much less than its pieces it may cost
    CShortRecResult variants;
};
struct SPathVertex {
    std::vector<SPathArc> arcs;
};
// What an arc takes from a path's score: round((55 - its path weight) * quality / 256).
int64_t ArcCost(const SPathArc& arc, const CContextGraphemeSet* alphabet);
// The cheapest way from vertex from to vertex to over two up to steps arcs of the graph that are
// not merged, INT64_MAX when there is none.
int64_t SplitCost(const std::vector<SPathVertex>& graph, int from, int to, int steps, const CContextGraphemeSet* alphabet);
struct SPathStep {
    int vertex;
    int arc;
};
// One backward pass: every vertex keeps its best-scoring arc (score: the target's best score
// less round((55 - weight) * quality / 256), a merged arc never less than the pieces it spans,
// two or three arcs of the graph, less its bonus: its weight was reckoned when the pieces were
// first read and does not follow their later passes); on equal scores an arc of the graph wins
// over a merged one, then the higher first weight,
// then the closer first variant by the first estimate both carry (IsCloserByEstimates);
// otherwise the earlier arc stays. The path starts at the first vertex with a
// best arc and follows best arcs. best: receives each vertex's best score (0 without a best
// arc) when not null.
std::vector<SPathStep> SelectBestPath(const std::vector<SPathVertex>& graph, const CContextGraphemeSet* alphabet,
                                      std::vector<int64_t>* best = nullptr);

// A cut as the space rules read it.
struct SSpaceVertex {
    int cutKind = 0;         // 1: a cut through ink
    bool final = false;
    int strength = 1;        // GetCutStrength: 0, 1 or 2
    int leftX = 0, rightX = 0;  // the cut's boundary
    int accumulatedExtent = 0;
    int gapRecordWidth = 0;  // end minus start of its gap record
    uint8_t gapFlags = 0;    // bit 0 a space is allowed, bit 1 a sure space
    int gapHeight = 0;
    // Written by the rules.
    int gapWidth = 0;
    uint8_t marks = 0;

    int Spread() const { return rightX - leftX; }
    // The white the cut stands for: its accumulated extent plus its spread.
    int Extent() const { return accumulatedExtent + Spread(); }
};
// An arc of the path.
struct SSpaceArc {
    int source = 0, target = 0;  // vertex indices
    bool hasImage = true;
    int imageLeft = 0, imageRight = 0;  // image rectangle's horizontal sides
    int size = 0;                // the image's size measure, for the side bearings
    int grapheme = 0;            // of the first variant; 0 without variants
    int widthMeasure = 0;
    bool continuation = false;
    bool touchesWeakCut = false;
};
// What the space rules read of the line and the fragment.
struct SSpaceSettings {
    int spaceThreshold = 0;
    int sureSpaceThreshold = 0;
    bool noSpaceMarks = false;  // the line asks for no space marking
    bool upright = true;
    int heightUnit = 1;
    int minimumGapHeight = 0;
    int bearingStyle = 0;  // bit 0 of the text-type flags
    const COverhangTable* bearings = nullptr;
};

// The gap from left's image to right's, corrected by the side bearings of the two graphemes.
int CorrectedGap(const SSpaceArc& left, const SSpaceArc& right, const SSpaceSettings& s);
// The correction alone.
int BearingCorrection(const SSpaceArc& left, const SSpaceArc& right, const SSpaceSettings& s);
// Whether a narrow gap G of height e between the two outer cuts is still a space; G must reach
// twice the larger extent of the outer cuts.
bool NarrowGapIsSpace(int G, int e, const SSpaceVertex& outerLeft, const SSpaceVertex& outerRight,
                      const SSpaceSettings& s);
// Marks the space candidates, sure spaces and word breaks of the path's vertices.
void MarkSpaces(std::vector<SSpaceVertex>& vertices, const std::vector<SSpaceArc>& path, const SSpaceSettings& s);
// Removes spaces from runs of one-letter words until no run qualifies.
void ThinSingleLetterWords(std::vector<SSpaceVertex>& vertices, const std::vector<SSpaceArc>& path);
// Whether there is a space between two neighbouring arcs, for the word splitter. leftGrapheme
// is the left arc's chosen grapheme; middle is the vertex they share. Arcs that do not share
// a vertex are an internal error.
bool IsSpaceBetween(const SSpaceArc& left, const SSpaceArc& right, const std::vector<SSpaceVertex>& vertices,
                    const SSpaceSettings& s);

// The character width limits of a fragment: a / b of the height unit at most, and the larger
// of the line's minimum and h / d at least.
struct SWidthRule {
    int a, b, d;
};
// languageField: the segment's language field; scriptKind 0..5; narrowLetters: the alphabet
// shares a letter with the narrow ones. An unknown script kind is an internal error.
SWidthRule WidthRule(int languageField, int scriptKind, bool narrowLetters);
int RoundedRatio(int64_t numerator, int64_t denominator);

// Sorted word-break positions.
class CBreakPositions {
public:
    // The position of x, inserted where the binary search places it when it is new.
    int Add(int x);
    // The first position greater than x, or -1.
    int FindNext(int x) const;
    int Count() const { return static_cast<int>(m_x.size()); }

private:
    std::vector<int32_t> m_x;
};

}  // namespace LineFrag
