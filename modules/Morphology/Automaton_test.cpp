// The dictionary automaton: its words, its minimality against a bottom-up minimisation of the
// word trie, the stability of its bytes, and the reader's refusal of damaged files.
#include "modules/Morphology/Automaton.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "platform/Marrow/Exception.h"

namespace {

using Morphology::CAutomatonBuilder;
using Morphology::CDictionaryAutomaton;
using Morphology::CDictionaryHeader;

struct CForm {
    std::u16string word;
    uint8_t marks;
    uint8_t tier;
};

// Draws words of 1 to 9 letters until count distinct ones are held; a word drawn twice keeps its
// last marks and tier. The map iterates in ascending order of UTF-16 units, the order
// CAutomatonBuilder::Add demands, so the result can go to Build as it is. The standard fixes the
// numbers mt19937 gives for a seed, so a seed gives the same words on each run.
std::vector<CForm> RandomForms(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::map<std::u16string, CForm> forms;
    const std::u16string letters = u"aeinorstlhäöü";
    while (forms.size() < count) {
        std::u16string w;
        const size_t length = 1 + random() % 9;
        for (size_t i = 0; i < length; ++i) w += letters[random() % letters.size()];
        forms[w] = {w, uint8_t(random() % 3 == 0 ? Morphology::kMarkBegin : 0), uint8_t(1 + random() % 3)};
    }
    std::vector<CForm> out;
    for (auto& [w, f] : forms) out.push_back(f);
    return out;
}

// The alphabet must ascend by UTF-16 unit, so the umlauts come after t: ä is E4, ö F6 and ü FC.
// The 13 letters, one ICONV pair and one IGNORE character fix the offsets that
// DamagedFilesAreRefused writes to, so a change here moves those too.
CDictionaryHeader SampleHeader() {
    CDictionaryHeader h;
    h.languageId = 7;
    h.source = Morphology::kSourceAffix;
    h.alphabet = u"aehilnorstäöü";
    h.iconv = {{u'ſ', u's'}};
    h.ignore = u"\u00AD";
    return h;
}

std::vector<uint8_t> Build(const std::vector<CForm>& forms, const CDictionaryHeader& header = SampleHeader()) {
    CAutomatonBuilder builder;
    for (const auto& f : forms) builder.Add(f.word, f.marks, f.tier);
    return builder.Finish(header);
}

// The number of distinct right languages (with each end's flags and tier) of the word trie,
// found by naming every subtree by its canonical text from the leaves up.
size_t MinimalStateCount(const std::vector<CForm>& forms) {
    struct CTrie {
        std::map<char16_t, CTrie> next;
        int end = -1;
    };
    CTrie root;
    for (const auto& f : forms) {
        CTrie* t = &root;
        for (char16_t c : f.word) t = &t->next[c];
        // A tier is below 8, so marks * 8 + tier gives each pair its own number: kMarkBegin with
        // tier 3 is 2 * 8 + 3 = 19. A node that ends no word keeps -1.
        t->end = f.marks * 8 + f.tier;
    }
    std::set<std::u16string> names;
    std::function<std::u16string(const CTrie&)> name = [&](const CTrie& t) {
        // end + 2 turns -1 into 1, so the character is not zero. The end mark has a fixed place
        // and each child follows its letter in ascending order within its own brackets, so two
        // subtrees get the same text exactly when they hold the same endings.
        std::u16string n = u"(" + std::u16string(1, char16_t(t.end + 2));
        for (const auto& [c, child] : t.next) n += std::u16string(1, c) + name(child);
        n += u")";
        names.insert(n);
        return n;
    };
    name(root);
    // Nodes of equal name can share a state and others cannot, so this is the least number of
    // states possible. For ab, b and ba with tiers 1, 2 and 1 the trie has 5 nodes but 4 names,
    // since ab and ba end in the same leaf.
    return names.size();
}

TEST(DictionaryAutomaton, HoldsExactlyItsWordsInMinimalStates) {
    const auto forms = RandomForms(5000, 1);
    CDictionaryAutomaton a;
    a.Parse(Build(forms), u"sample.ldic");
    EXPECT_EQ(size_t(a.StateCount()), MinimalStateCount(forms));
    // Kept for the second sample below: both seeds may draw the same short word, so the expected
    // answer is membership here and not a flat refusal.
    std::set<std::u16string> words;
    for (const auto& f : forms) {
        words.insert(f.word);
        const int32_t s = a.Find(f.word);
        ASSERT_GE(s, 0);
        EXPECT_EQ(a.Flags(s), Morphology::kFinal | f.marks);
        EXPECT_EQ(a.Tier(s), f.tier);
    }
    // Other words of the same letters are not forms.
    for (const auto& f : RandomForms(2000, 2))
        EXPECT_EQ(a.Find(f.word) >= 0, words.count(f.word) > 0) << std::string(f.word.begin(), f.word.end());
    EXPECT_EQ(a.Find(u""), -1);
    EXPECT_EQ(a.Header().alphabet, SampleHeader().alphabet);
    EXPECT_EQ(a.Header().iconv, SampleHeader().iconv);
    EXPECT_EQ(a.Header().ignore, SampleHeader().ignore);
    EXPECT_EQ(a.Header().languageId, 7);
}

// A file written by an independent writer of the layout (the fuzz seed "small", made by a
// script from the offset table) reads with its words, marks and tiers.
TEST(DictionaryAutomaton, ReadsAFileOfAnotherWriter) {
    CDictionaryAutomaton a;
    a.Load(Mrw::CUnicodeString::FromUtf8(LUMEN_LDIC_TESTDATA "/small"));
    // Flags 1 is kFinal alone, 3 adds kMarkBegin and 9 adds kMarkEnd; -1 stands for no form. hel
    // stops at a state inside longer words, and helps runs past the end of help.
    struct {
        const char16_t* word;
        int flags;
        int tier;
    } cases[] = {{u"hello", 1, 3}, {u"help", 3, 2}, {u"hell", 1, 2}, {u"yellow", 9, 1}, {u"hel", -1, 0}, {u"helps", -1, 0}};
    for (const auto& c : cases) {
        const int32_t s = a.Find(c.word);
        EXPECT_EQ(s < 0 ? -1 : a.Flags(s), c.flags);
        EXPECT_EQ(s < 0 ? 0 : a.Tier(s), c.tier);
    }
    EXPECT_EQ(a.Header().iconv.size(), 1u);
    EXPECT_EQ(a.Header().ignore, u"\u00AD");
    EXPECT_EQ(a.Header().source, Morphology::kSourceAffix);
    // Our builder makes the same bytes from the same words.
    CAutomatonBuilder b;
    // Ascending, as Add demands: hell is a prefix of hello, and hello comes before help because l
    // is below p.
    b.Add(u"hell", 0, 2);
    b.Add(u"hello", 0, 3);
    b.Add(u"help", Morphology::kMarkBegin, 2);
    b.Add(u"yellow", Morphology::kMarkEnd, 1);
    CDictionaryHeader h;
    h.languageId = 1;
    h.source = Morphology::kSourceAffix;
    h.alphabet = u"ehlopwy";
    h.iconv = {{u'ſ', u's'}};
    h.ignore = u"\u00AD";
    std::ifstream in(LUMEN_LDIC_TESTDATA "/small", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    // Equal bytes ask for more than equal words: the states must be numbered and the edges laid
    // out in the same order.
    EXPECT_EQ(b.Finish(h), file);
}

TEST(DictionaryAutomaton, SameWordsSameBytes) {
    const auto forms = RandomForms(3000, 3);
    EXPECT_EQ(Build(forms), Build(forms));
}

TEST(DictionaryAutomaton, RepeatedWordJoinsMarksAndKeepsHigherTier) {
    CAutomatonBuilder b;
    b.Add(u"haus", Morphology::kMarkBegin, 1);
    b.Add(u"haus", Morphology::kMarkEnd, 3);
    // hausen runs through the state of haus, so that state both ends a word and has an edge when
    // its joined flags are read: 1 | 2 | 8 = 11.
    b.Add(u"hausen", 0, 2);
    CDictionaryAutomaton a;
    a.Parse(b.Finish(SampleHeader()), u"x");
    const int32_t s = a.Find(u"haus");
    ASSERT_GE(s, 0);
    EXPECT_EQ(a.Flags(s), Morphology::kFinal | Morphology::kMarkBegin | Morphology::kMarkEnd);
    EXPECT_EQ(a.Tier(s), 3);
    EXPECT_EQ(a.Find(u"hause"), -1);
}

TEST(DictionaryAutomaton, WordsOutOfOrderAreRefused) {
    CAutomatonBuilder b;
    b.Add(u"b", 0, 1);
    EXPECT_THROW(b.Add(u"a", 0, 1), Mrw::CInternalError);
    EXPECT_THROW(b.Add(u"", 0, 1), Mrw::CInternalError);
}

// Gives the id of the error raised, or "accepted" when there is none, so both outcomes compare as
// one string. The name is checked with EXPECT because a fatal gtest assertion returns no value and
// cannot stand in a function that has a result.
Mrw::CUnicodeString RefusalOf(std::vector<uint8_t> bytes) {
    try {
        CDictionaryAutomaton a;
        a.Parse(std::move(bytes), u"broken.ldic");
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Param(0), Mrw::CUnicodeString(u"broken.ldic"));
        return e.Id();
    }
    return u"accepted";
}

// Writes v little-endian, as the file stores its numbers, over the 4 bytes from at; a write at 8
// thus sets the language id, the source and the zero byte together.
void Poke32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST(DictionaryAutomaton, DamagedFilesAreRefused) {
    // Small enough to lay out by hand: 4 states, as ab and ba end in one shared leaf, and 4 edges.
    // The edges start at 68 + 4 * 8 = 100, the root, state 3, is at 92 and the file ends at 132.
    const std::vector<uint8_t> good = Build({{u"ab", 0, 1}, {u"b", 0, 2}, {u"ba", 0, 1}});
    ASSERT_EQ(RefusalOf(good), Mrw::CUnicodeString(u"accepted"));
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(RefusalOf({good.begin(), good.begin() + long(n)}), Mrw::CUnicodeString(u"ERR_BAD_ARCHIVE")) << n;
    // Offsets of the sample: header 36, alphabet 26, iconv 4, ignore 2 → states at 68.
    const size_t states = 68;
    CDictionaryAutomaton a;
    a.Parse(good, u"good");
    const size_t edges = states + size_t(a.StateCount()) * 8;
    const size_t root = states + size_t(a.Root()) * 8;
    // Each case overwrites 4 bytes of the good file. 0x00030007 at 8 keeps language 7 and sets the
    // source to 3; 0x00610062 stores b before a; 0x01400000 gives state 0, a leaf, edge count 0,
    // flags 0x40 and tier 1, where 0x40 lies outside kFlagsMask.
    struct {
        const char* what;
        size_t at;
        uint32_t value;
        const char16_t* id;
    } cases[] = {
        {"bad magic", 0, 0x43494458, u"ERR_BAD_ARCHIVE"},
        {"another version", 4, 2, u"ERR_BAD_ARCHIVE_VERSION"},
        {"a source of 3", 8, 0x00030007, u"ERR_BAD_ARCHIVE"},
        {"an alphabet count beyond the bytes", 12, 0x7FFFFFFF, u"ERR_BAD_ARCHIVE"},
        {"a state count beyond the bytes", 24, 0x10000000, u"ERR_BAD_ARCHIVE"},
        {"no states", 24, 0, u"ERR_BAD_ARCHIVE"},
        {"an edge count beyond the bytes", 28, 0xFFFFFFFF, u"ERR_BAD_ARCHIVE"},
        {"a served count beyond the bytes", 32, 0x40000000, u"ERR_BAD_ARCHIVE"},
        {"an unsorted alphabet", 36, 0x00610062, u"ERR_BAD_ARCHIVE"},
        {"the root's edges past the end", root, 1000, u"ERR_BAD_ARCHIVE"},
        {"a cycle: an edge back to the root", edges, uint32_t(a.Root()), u"ERR_BAD_ARCHIVE"},
        {"a zero character", edges + 4, 0, u"ERR_BAD_ARCHIVE"},
        {"an unknown state flag", states + 4, 0x01400000, u"ERR_BAD_ARCHIVE"},
    };
    for (const auto& c : cases) {
        auto bad = good;
        Poke32(bad, c.at, c.value);
        EXPECT_EQ(RefusalOf(bad), Mrw::CUnicodeString(c.id)) << c.what;
    }
    auto longer = good;
    longer.push_back(0);
    EXPECT_EQ(RefusalOf(longer), Mrw::CUnicodeString(u"ERR_BAD_ARCHIVE")) << "a byte after the end";

    // The header alone, read from a file: refused exactly as the whole file is for everything
    // up to the automaton and for a size its counts do not give; the automaton's own records
    // are not read.
    const auto dir = std::filesystem::temp_directory_path() / ("ldic_header_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "h.ldic").string();
    auto headerVerdict = [&](const std::vector<uint8_t>& bytes) -> Mrw::CUnicodeString {
        Morphology::WriteFileAtomically(path, bytes);
        try {
            const CDictionaryHeader h = CDictionaryAutomaton::ReadHeader(Mrw::CUnicodeString::FromUtf8(path));
            // Where damaged bytes are accepted, the damage lies behind the header, so the header
            // must still equal that of a.
            EXPECT_EQ(h.alphabet, a.Header().alphabet);
            EXPECT_EQ(h.served, a.Header().served);
            EXPECT_EQ(h.languageId, a.Header().languageId);
        } catch (const Mrw::CErrorException& e) {
            EXPECT_EQ(e.Param(0), Mrw::CUnicodeString::FromUtf8(path));
            return e.Id();
        }
        return u"accepted";
    };
    EXPECT_EQ(headerVerdict(good), Mrw::CUnicodeString(u"accepted"));
    EXPECT_EQ(headerVerdict(longer), Mrw::CUnicodeString(u"ERR_BAD_ARCHIVE"));
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(headerVerdict({good.begin(), good.begin() + long(n)}), Mrw::CUnicodeString(u"ERR_BAD_ARCHIVE")) << n;
    for (const auto& c : cases) {
        auto bad = good;
        Poke32(bad, c.at, c.value);
        // Cases below offset 68 change the header and must give the error that Parse gives; those
        // from 68 on, such as the cycle at 100, change records that ReadHeader does not read.
        const bool inHeader = c.at < states;
        EXPECT_EQ(headerVerdict(bad), inHeader ? Mrw::CUnicodeString(c.id) : Mrw::CUnicodeString(u"accepted")) << c.what;
    }
    std::filesystem::remove_all(dir);
}

TEST(DictionaryAutomaton, LoadsWhatWasWrittenAndRefusesOtherFiles) {
    const auto dir = std::filesystem::temp_directory_path() / ("ldic_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "x.ldic").string();
    const auto forms = RandomForms(100, 4);
    Morphology::WriteFileAtomically(path, Build(forms));
    Morphology::WriteFileAtomically(path, Build(forms));  // replaces, leaving no temporary file
    // A default directory_iterator is the end, so this counts the entries: 1 means that just
    // x.ldic is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    CDictionaryAutomaton a;
    a.Load(Mrw::CUnicodeString::FromUtf8(path));
    EXPECT_GE(a.Find(forms[0].word), 0);
    auto idOf = [](const std::string& p) -> Mrw::CUnicodeString {
        try {
            CDictionaryAutomaton b;
            b.Load(Mrw::CUnicodeString::FromUtf8(p));
        } catch (const Mrw::CErrorException& e) {
            EXPECT_EQ(e.Param(0), Mrw::CUnicodeString::FromUtf8(p));
            return e.Id();
        }
        return u"accepted";
    };
    EXPECT_EQ(idOf((dir / "missing.ldic").string()), Mrw::CUnicodeString(u"ERR_CANT_OPEN_FILE"));
    // A plain open of a FIFO for reading waits for a writer, so a Load that opened it that way
    // would hang here rather than fail.
    const std::string fifo = (dir / "fifo.ldic").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(idOf(fifo), Mrw::CUnicodeString(u"ERR_CANT_OPEN_FILE"));
    EXPECT_EQ(idOf(dir.string()), Mrw::CUnicodeString(u"ERR_CANT_OPEN_FILE"));
    std::filesystem::remove_all(dir);
}

}  // namespace
