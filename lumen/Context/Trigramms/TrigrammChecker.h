// The trigram checker: one language data file mapped for recognition. It answers whether a
// sequence of graphemes spells only admissible trigrams, and weighs a word variant: how many of
// its trigrams are not admissible, narrowing the candidates of ambiguous letters to those that
// fit their neighbours. Also the representative test that drops such candidates at one letter.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumen/Context/Trigramms/LanguageDataFile.h"
#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/UnicodeSet.h"

namespace Trigramms {

// Checkers are shared by the sessions: weighing reads the mapping and writes only the variant.
// The user graphemes' strings are replaced as one snapshot when they change, so a weighing on
// another thread reads either the old or the new strings, never a half-built table.
class CTrigrammChecker final : public CUserGraphemesCallback {
public:
    // Opens and validates fileName (see CLanguageDataView); any failure raises the error and
    // leaves no checker.
    CTrigrammChecker(const Mrw::CUnicodeString& fileName, int16_t language);
    ~CTrigrammChecker() override;

    void OnUserGraphemesChanged() override;

    int16_t Language() const noexcept { return m_language; }
    int Representatives() const noexcept { return m_file.Representatives(); }
    uint8_t RepresentativeOf(char16_t c) const noexcept { return m_file.Characters()[c]; }
    const Mrw::CUnicodeSet& Letters() const noexcept { return m_letters; }

    // Whether the graphemes, held from the word's end (graphemes[count - 1] is its first),
    // spell only trigrams of the general set; a grapheme without a string fails. count < 0 or
    // index other than 0 is an internal error.
    bool CheckGridSequence(int count, int index, const int* graphemes) const;

    // Weighs the letters CoreBegin..CoreEnd-1 of variant: sets TrigramMisses and
    // CV_TrigramChecked, or leaves the flag clear when the word cannot be weighed (candidates
    // partly in passover, or ambiguous letters that stay ambiguous). May narrow letter texts.
    void CheckVariant(LineFrag::CContextVariant& variant, const Mrw::CUnicodeSet* passover, bool resolve,
                      bool anyPosition) const;

    // Set 0 initial, 1 general, 2 final.
    bool HasTrigram(int set, int a, int b, int c) const noexcept;

private:
    friend class CTrigrammProcessor;
    using TUserStrings = std::vector<std::string>;  // one a user grapheme, empty for none
    // The representative string of grapheme g, empty for none.
    std::string_view StringOf(int g, const TUserStrings& user) const noexcept;

    int16_t m_language;
    CLanguageDataView m_file;
    Mrw::CUnicodeSet m_letters;
    std::atomic<std::shared_ptr<const TUserStrings>> m_userStrings;
};

// The graphemes in reading order through CheckGridSequence.
bool Check(int count, int index, const CTrigrammChecker& checker, const int* graphemes);

// The representative test of a checker: a candidate is rejected at a letter when the table does
// not know it, or when a trigram through the letter whose other two letters are certain is not
// admissible with it.
class CRepresentativeTest final : public LineFrag::IRepresentativeTest {
public:
    explicit CRepresentativeTest(const CTrigrammChecker& checker) : m_checker(checker) {}
    bool IsRejected(const LineFrag::CContextVariant& variant, int letter, char16_t character) const override;

private:
    const CTrigrammChecker& m_checker;
};

bool IsRejectedByRepresentatives(const LineFrag::CContextVariant& variant, int letter,
                                 const CTrigrammChecker& checker, char16_t character);

}  // namespace Trigramms
