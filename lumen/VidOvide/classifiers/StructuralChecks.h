// The structural checks of the omnifont recognizer: sorting of the first two variants,
// approval, and the merge, comma, "one", letter-or-digit and exclamation checks. The gating of each stage
// and the parts that need no program (the comma's shape rule, the built-in "one" test) live
// here; what runs a structural program goes through IOmnifontStructuralChecks, which the
// structural runtime implements for a line's structural pattern set. Without one, every stage
// behaves as for a set without programs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Marrow/Object.h"

class COmnifontCharRecognizer;
class CRLEImage;
class IPatternSet;

// What the structural pattern set of a line answers to the checks. Every operation may raise
// the errors of a structural program; the caller restores its own state around them.
class IOmnifontStructuralChecks {
public:
    enum class EPattern { None, Disabled, Enabled };
    enum class EDecision { Rejected, DontKnow, Approved };

    virtual ~IOmnifontStructuralChecks() = default;
    // Runs the structural differential sorter on the first variants of the recognizer's list
    // with topWeight; restricted carries mode bit 14 (options, orientation and preferred
    // grapheme are read from the recognizer then).
    virtual void SortFirstTwo(COmnifontCharRecognizer& recognizer, bool restricted, int32_t preferredGrapheme,
                              int topWeight) = 0;
    // The state of the structural pattern of a grapheme.
    virtual EPattern FindPattern(int32_t grapheme) = 0;
    // Applies the grapheme's pattern to variant index of the list, storing the decision in the
    // variant (flags bit 4 and the packed word) and answering it.
    virtual EDecision Apply(COmnifontCharRecognizer& recognizer, int index) = 0;
    // Runs the named program's entry with a calligraph analyzer context of the recognizer;
    // nullopt when the module is absent, or when the entry is absent and mayLackEntry.
    virtual std::optional<bool> RunBoolean(COmnifontCharRecognizer& recognizer, const char* module,
                                           const char* entry, bool mayLackEntry) = 0;
    // As RunBoolean for a fixed-point result with 10 fractional bits, answered rounded.
    virtual std::optional<int> RunFixed(COmnifontCharRecognizer& recognizer, const char* module,
                                        const char* entry, bool mayLackEntry) = 0;
};

// The checks over a line's "Structural" pattern set: null when the set is null or holds no
// programs. The structural runtime installs its maker at start-up; without one (or with null
// to remove it) every set gives null.
using StructuralChecksMaker = std::unique_ptr<IOmnifontStructuralChecks> (*)(Mrw::CPtr<IPatternSet> structural);
void SetStructuralChecksMaker(StructuralChecksMaker maker) noexcept;
std::unique_ptr<IOmnifontStructuralChecks> MakeStructuralChecks(Mrw::CPtr<IPatternSet> structural);
// Whether the "Structural" kind is registered and its file is in the patterns folder (as the
// patterns manager found it at the first question of the request). The recognizers of a line
// ask for the set only then: a page read without structural programs reads as before, without
// a warning about a file it never needed.
bool StructuralProgramsPresent();

namespace StructuralChecks {
// Each takes the recognizer and works on its list; each is gated by the mode and text-type
// bits the recognizer holds.
void SortFirstTwo(COmnifontCharRecognizer& r);
void Approve(COmnifontCharRecognizer& r);
bool CheckMerge(COmnifontCharRecognizer& r);
void CheckComma(COmnifontCharRecognizer& r);
void CheckOne(COmnifontCharRecognizer& r);
void CheckLetterOrDigit(COmnifontCharRecognizer& r);
// The built-in shape test of the "one": true when the raster looks like a serif "1" whose flag
// reaches left of its foot.
bool BuiltInOneTest(const CRLEImage& raster);

// The empty rows between a glyph's ink rows: one in its lower half is the gap above the dot of
// a "!", one in its upper half the gap below the dot of an "i".
struct SRowGaps {
    bool upper = false, lower = false;
};
SRowGaps RowGaps(const CRLEImage& raster);
// A "!" read first from a glyph without a gap in its lower half cannot be one: a worn or thin
// book face's l (no gap at all) and i (its dot above the stem) come closest to the narrow "!"
// patterns. The "!" goes one place down, behind the next reading, or behind an "i" of the list
// when the glyph has a gap in its upper half, which then takes the "!"'s weight.
void CheckExclamation(COmnifontCharRecognizer& r);
}  // namespace StructuralChecks
