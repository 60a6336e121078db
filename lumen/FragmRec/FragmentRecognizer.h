// The fragment recognizer: reads one run, the first one to three entries of a text recognizer's
// queue, by creating hypotheses of the kinds the run allows, letting each recognize itself and
// keeping the best by the hypothesis comparison rules, in up to four passes. The comparison
// rules are also what the second stage uses to decide whether a new reading beats the first.
// One thread uses a run.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/LineFrag/FragmentHypothesis.h"

class CNormalHypothesis;

namespace FragmRec {

// A hypothesis with the run entries it was made over: the hypothesis keeps pointers into them,
// so they live as long as it does (the hypothesis is destroyed first).
struct SRunHypothesis {
    std::shared_ptr<std::vector<CQueuedPiece>> pieces;
    std::unique_ptr<CFragmentHypothesis> hypothesis;
};

// Kinds found in a run and the paths taken (the run's result flags).
enum : uint32_t {
    RF_PLAIN = 0x1,
    RF_PLAIN_BOLD = 0x2,
    RF_VARIANT_PATH = 0x4,
    RF_UNDERLINE = 0x800,
    RF_FAX = 0x10000,
    RF_GOTHIC_PLAIN = 0x20000,
};

// One run: a working record that lives for one recognition.
struct SFragmentRun {
    SRunHypothesis best;
    CLeftContext* leftContext = nullptr;
    const CLeftContext* enclosing = nullptr;
    int32_t typicalWidth = 55;
    std::shared_ptr<std::vector<CQueuedPiece>> entries;  // a copy of the run's queue entries
    int32_t entryCount = 0;
    uint32_t resultFlags = 0;
    uint32_t keptFlags = 0;
    bool improved = false;
    bool replaced = false;
    int32_t recognizerFlags = 0;
    int32_t passes = 0;
    bool keep = true;  // the pass's keep argument
};

// The session's recognition mode: its training state (2 while training writes its pattern
// files: runs get one pass, and underlines must hold up); 0 outside a session.
int SessionRecognitionMode();

// Fills run from the queue's first queueLength entries: at most three, cut before the first entry
// after the first whose piece is a known character. A queue length below 1 is an internal error.
void StartRun(SFragmentRun& run, CLeftContext& leftContext, const CLeftContext* enclosing,
              const CQueuedPiece* queue, int queueLength, int32_t flags);
// Runs the passes and the closing check and hands over the best hypothesis; none, or one that
// covers no piece, is an internal error.
SRunHypothesis RecognizeRun(SFragmentRun& run);

// The fields the comparison rules read that the hypothesis statistics do not define; our
// definitions, each computed from the hypothesis:
//  size      the mean width of the characters the hypothesis read (the width and character
//            sums its left context gained over it), 0 without characters;
//  balance   confident less doubtful characters, in percent of its characters (0 without);
//  evidence  of a normal hypothesis: upright the agreeing, slanted the disagreeing characters
//            of its slant classes; of an italic one the other way round; 0 for other kinds;
//  structural counts: 0, while no structural recognizer reads the hypotheses;
//  cut counts: both the number of cuts of a normal hypothesis (they always agree), 0 else;
//  confident count: the statistics' good characters.
struct SComparisonFields {
    int32_t size = 0;
    int32_t balance = 0;
    int32_t slantedEvidence = 0, uprightEvidence = 0;
    int32_t structural[3] = {};
    int32_t cutCounts[2] = {};
    int32_t confident = 0;
    bool hasAlternative = false;
    bool hasSubHypotheses = false;
};
SComparisonFields ComparisonFieldsOf(const CFragmentHypothesis& h);

// The hypothesis comparison rules: positive when a, the candidate, is better than b.
int CompareHypotheses(const CFragmentHypothesis& a, const CFragmentHypothesis& b, const CLeftContext* enclosing);
// The single scoring rules, for the tests and the second stage.
int CompareScore(const CFragmentHypothesis& a, const CFragmentHypothesis& b, const CLeftContext* enclosing);
int CompareSizeClass(const CFragmentHypothesis& a, const CFragmentHypothesis& b);
int SizeClass(const CFragmentHypothesis& h, int n);
int Proportion(const CFragmentHypothesis& h);

// The two stretch ratios n/d (a stretched piece is W d / n wide) of a normal reading, from the
// box centres and heights of its letters and digits; false (both 1/1) with fewer than three or
// without two in a row.
bool StretchRatios(const CNormalHypothesis& best, Mrw::rational& horizontal, Mrw::rational& vertical);

// The mode flags of a normal hypothesis made with mask argument m, recognizer flags p and the
// run's text-type word t.
uint32_t NormalModeFlags(uint32_t m, uint32_t p, uint32_t t);
// The mask of one repeated pass for recognizer flags p and text-type word t.
uint32_t PassMask(uint32_t p, uint32_t t);

}  // namespace FragmRec
