// The text that the training dialogs show for a grapheme: the best of its translations under
// the dialog's allowed characters, preferred letter case and geometric reference.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

namespace Lumen {

// What the converter needs of the grapheme tables and of the context stage's geometry.
struct SGridToNameSources {
    struct STranslation {
        Mrw::CUnicodeString text;
        uint32_t flags = 0;
    };
    // Whether an id is a defined grapheme.
    std::function<bool(int grid)> isDefined;
    // The translations of a grapheme from the global translation table, in table order.
    std::function<std::vector<STranslation>(int grid)> translations;
    // The graphemes that the translation table gives for one character.
    std::function<std::vector<int>(char16_t c)> graphemesOf;
    // The geometric penalty of a grapheme against a reference list (the context stage's
    // geometry description); called only when the reference list is not empty.
    std::function<int(int grid, const std::vector<int16_t>& reference)> penalty;
};

// The geometric penalty of a grapheme that context analysis installs at start-up (null until
// then, and after it is taken away). Process-wide; installing is atomic.
using TGridGeometryPenalty = int (*)(int grid, const std::vector<int16_t>& reference);
void SetGridGeometryPenalty(TGridGeometryPenalty penalty) noexcept;
TGridGeometryPenalty GetGridGeometryPenalty() noexcept;

// The sources read from the module's grapheme catalog and global translation table (which must
// exist whenever the converter runs). penalty is the context stage's geometry description; when
// it is null the installed one is used, and with none installed a reference list is an internal
// error when a penalty is needed.
SGridToNameSources GridToNameTableSources(
    std::function<int(int grid, const std::vector<int16_t>& reference)> penalty = nullptr);

class CGridToNameConverter {
public:
    enum TCase { PC_None = 0, PC_Lower = 1, PC_Upper = 2, PC_Title = 3 };

    // allowed: the given set minus the service characters (UNKNOWN, CARRY, SPACE, NewLine).
    void SetAllowedCharacters(const Mrw::CUnicodeSet& allowed);
    const Mrw::CUnicodeSet& AllowedCharacters() const { return m_allowed; }
    void SetPreferredCase(TCase c) { m_case = c; }
    TCase PreferredCase() const { return m_case; }
    void SetReference(std::vector<int16_t> reference) { m_reference = std::move(reference); }
    const std::vector<int16_t>& Reference() const { return m_reference; }

private:
    Mrw::CUnicodeSet m_allowed;
    TCase m_case = PC_None;
    std::vector<int16_t> m_reference;
};

// The best display text of a grapheme: among its translations whose flags have bits 0 and 1
// clear and bit 3 set and whose characters are all allowed, the one preferred by case, then by
// the lower geometric penalty, then by the lower script block (largest code unit / 128), then
// lower case over not; the first of equals stays. The empty string when there is none. An
// undefined id is an internal error.
Mrw::CUnicodeString ConvertGridToName(int grid, const CGridToNameConverter& converter,
                                      const SGridToNameSources& sources);

}  // namespace Lumen
