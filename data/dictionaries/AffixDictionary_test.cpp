// Our affix reader on a small fixture with each feature it reads, its forms against the table
// below and against libhunspell reading the same files; and the builder's files.
#include "data/dictionaries/AffixDictionary.h"

#include <gtest/gtest.h>
#include <hunspell/hunspell.hxx>

#include <map>

#include "modules/Morphology/Automaton.h"
#include "platform/Marrow/UnicodeString.h"

namespace {

const std::string kAff = LUMEN_DICTIONARY_TESTDATA "/fixture.aff";
const std::string kDic = LUMEN_DICTIONARY_TESTDATA "/fixture.dic";

std::string Utf8(const std::u16string& w) { return Mrw::CUnicodeString(w).ToUtf8(); }

std::map<std::string, Dictionaries::CForm> FixtureForms() {
    Dictionaries::CAffixDictionary affixes;
    affixes.ReadAffixes(kAff);
    std::map<std::string, Dictionaries::CForm> forms;
    affixes.ExpandWords(kDic, [&](const Dictionaries::CForm& f) { forms[Utf8(f.word)] = f; });
    return forms;
}

TEST(DictionaryBuilder, FixtureFormsAndTheirMarks) {
    using namespace Morphology;
    const uint8_t all = kMarkBegin | kMarkMiddle | kMarkEnd;
    const struct {
        const char* form;
        uint8_t marks;
        uint8_t tier;
    } expected[] = {
        {"city", 0, kTierStem},       {"cities", 0, kTierAffixed},   // strip and condition
        {"dog", 0, kTierStem},        {"dogs", 0, kTierAffixed},
        {"dogs's", 0, kTierAffixed},  // a continuation class: a second suffix
        {"undog", 0, kTierAffixed},   {"undogs", 0, kTierAffixed},   // the cross product
        {"undogs's", 0, kTierAffixed},
        {"do", 0, kTierStem},         {"undo", 0, kTierAffixed},     {"redo", 0, kTierAffixed},
        {"lock", 0, kTierStem},       {"unlock", 0, kTierAffixed},
        {"unlocked", 0, kTierAffixed},  // NEEDAFFIX on "ed": only with another affix
        {"spiel", 0, kTierStem},      {"gespielt", 0, kTierAffixed},  // CIRCUMFIX
        {"go", 0, kTierStem},         {"went", 0, kTierAffixed},     // FULLSTRIP
        {"Haus", all, kTierStem},     {"tür", kMarkEnd, kTierStem},
        {"zu", kMarkOnlyCompound, kTierStem},
        {"NASA", 0, kTierStem},       // KEEPCASE
        {"coop", 0, kTierStem},       // IGNORE took the soft hyphen out
    };
    auto forms = FixtureForms();
    for (const auto& e : expected) {
        const auto f = forms.find(e.form);
        ASSERT_NE(f, forms.end()) << e.form;
        EXPECT_EQ(f->second.marks, e.marks) << e.form;
        EXPECT_EQ(f->second.tier, e.tier) << e.form;
        forms.erase(f);
    }
    for (const auto& [w, f] : forms) ADD_FAILURE() << "unexpected form " << w;
}

// Every form stands alone for hunspell reading the same files, except those that only stand
// inside compounds and the prefixed form of a second suffix, which hunspell refuses (the builder
// drops it by that check); words the rules do not make are refused by both.
TEST(DictionaryBuilder, FixtureFormsAgreeWithHunspell) {
    Hunspell speller(kAff.c_str(), kDic.c_str());
    std::vector<std::string> differ;
    for (const auto& [w, f] : FixtureForms())
        if (!(f.marks & Morphology::kMarkOnlyCompound) != speller.spell(w)) differ.push_back(w);
    EXPECT_EQ(differ, std::vector<std::string>{"undogs's"});
    for (const char* w : {"locked", "spielt", "badword", "rego", "citys"}) EXPECT_FALSE(speller.spell(std::string(w))) << w;
    const auto forms = FixtureForms();
    for (const char* w : {"locked", "gespiel", "spielt", "badword", "rego", "citys"}) EXPECT_EQ(forms.count(w), 0u) << w;
}

TEST(DictionaryBuilder, ReportsTheLineOfABadRule) {
    const std::string path = testing::TempDir() + "/bad.aff";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("SET UTF-8\nFLAG long\nSFX Ab Y 1\nSFX Ab 0 s [ab\n", f);
    std::fclose(f);
    Dictionaries::CAffixDictionary affixes;
    try {
        affixes.ReadAffixes(path);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("bad.aff:4:"), std::string::npos) << e.what();
    }
}

}  // namespace
