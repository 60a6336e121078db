// The trigram compiler: turns the letter trigrams that the morphology engine generates for one
// language into that language's data file. Letters are grouped into representatives, each
// grapheme gets the representative string it spells, three tables (word start, anywhere, word
// end) are filled and widened for joining punctuation, hyphenation at a line end, multi-letter
// conversions and letters that stand for each other, representatives no table tells apart are
// merged, and the file is written.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "lumen/Context/Trigramms/LanguageDataFile.h"
#include "lumen/Context/Trigramms/TrigrammTables.h"
#include "lumen/VidOvide/results/CharacterEquivalences.h"
#include "lumen/VidOvide/results/GridToReprTable.h"
#include "lumen/public/MorphologyHolder.h"
#include "modules/Morphology.h"
#include "platform/Marrow/Array.h"

namespace Trigramms {

// Kinds of the compiler's trigram lists.
enum : int { KindInitial = 0, KindInner = 1, KindFinal = 2 };

// One compile of one language; large (three tables), so made on the heap. Keeps the morphology
// engine registered while it lives. Runs on the caller's thread.
class CTrigrammCompiler final : public Morphology::ITrigrammGeneratorCallback, private CMorphologyHolder {
public:
    // language is already the engine's own identifier for the language it serves.
    explicit CTrigrammCompiler(int16_t language);
    ~CTrigrammCompiler() override;
    CTrigrammCompiler(const CTrigrammCompiler&) = delete;
    CTrigrammCompiler& operator=(const CTrigrammCompiler&) = delete;

    // The engine's callback: kind 1 starts a word, 0 is inside, 2 ends it (the engine's own
    // numbering); any other kind is an internal error.
    void OnTrigramm(const char16_t trigram[3], int kind) override;

    // Generates, compiles and writes fileName. More than 80 representatives raise
    // ERR_LU_TRIGRAMMS_TOO_MANY_REPRESENTATIVES before any file is touched.
    void Compile(const Mrw::CUnicodeString& fileName);

    // The compile without the engine: the lists as given (for tests and tools); the result in
    // memory.
    SLanguageData CompileLists(const CTrigrammList lists[3]);

    int RepresentativeCount() const noexcept { return m_count; }
    uint8_t RepresentativeOf(char16_t c) const noexcept { return m_letters.GetRepresentative(c); }
    const CTrigrammTable& Table(int kind) const noexcept { return *m_tables[kind]; }

private:
    void CollectLetters();
    void BuildLetterTable();
    void BuildGridStrings();
    void FillTables();
    void AddBoundaryTrigramms();
    void AddExpansions();
    void Renumber();
    SLanguageData Finish() const;
    uint8_t NewRepresentative();

    int16_t m_language;
    Mrw::CPtr<Morphology::ILanguage> m_languageObject;
    CTrigrammList m_lists[3];
    // The trigrams each list holds: the engine reports a trigram once a form, so millions.
    std::unordered_set<uint64_t> m_seen[3];
    Mrw::CUnicodeSet m_a, m_b, m_c;
    std::unique_ptr<CCharacterEquivalences> m_relations;
    int32_t m_count = 1;
    CLetterToReprTable m_letters;
    std::array<TReprMask, TableRepresentatives> m_substitutions{};
    Mrw::CArray<char> m_pool;
    std::unique_ptr<CGridToReprTable> m_grid;
    std::unique_ptr<CTrigrammTable> m_tables[3];  // initial, general, final
    std::vector<uint8_t> m_kept;
    std::array<uint8_t, 256> m_renumber{};
};

}  // namespace Trigramms
