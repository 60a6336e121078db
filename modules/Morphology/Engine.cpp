/*
 * Matches recognised words against the dictionary automata of a folder and hands the fitting
 * spellings to a callback. The engine scans the folder once, reading only headers, and loads a
 * language's automaton when that language is first asked for. A check walks the automaton of each
 * language given, trying the alternatives of each letter, then classifies, weighs and
 * de-duplicates the spellings found. The same automata also drive a prefix machine and the listing
 * of trigrams. A language without a file keeps an automaton of 0 states, which has no root, so
 * StateCount must be tested before a walk starts.
 */
#include "modules/Morphology/Engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Module.h"
#include "platform/Marrow/Setup.h"

namespace Morphology {

namespace {

class CLanguage : public ILanguage, public CAutomatonDictionary {
public:
    CLanguage(int16_t id, std::string path) : m_id(id), m_path(std::move(path)) {
        if (!m_path.empty()) m_automaton.Load(Mrw::CUnicodeString::FromUtf8(m_path));
    }
    void GetFilePath(Mrw::CUnicodeString& path) const override { path = Mrw::CUnicodeString::FromUtf8(m_path); }
    int16_t GetLanguageId() const override { return m_id; }
    // The letters the builder took from the language's description, kept in the file (the
    // companion reads no language tables of its own); empty without a file.
    void GetAlphabet(Mrw::CUnicodeSet& alphabet) const override {
        alphabet.Empty();
        for (char16_t c : m_automaton.Header().alphabet) alphabet.Add(c);
    }
    const CDictionaryAutomaton& Automaton() const override { return m_automaton; }

private:
    int16_t m_id;
    std::string m_path;
    CDictionaryAutomaton m_automaton;
};

class CUserDictionary : public IUserDictionary, public CAutomatonDictionary {
public:
    explicit CUserDictionary(CDictionaryAutomaton automaton) : m_automaton(std::move(automaton)) {}
    const CDictionaryAutomaton& Automaton() const override { return m_automaton; }

private:
    CDictionaryAutomaton m_automaton;
};

class CContext : public IContext {
public:
    void AddWord(const char16_t* text, int flags, int16_t) override {
        if (!text) MRW_INTERNAL_ERROR();
        m_words[text] |= flags;
    }
    // One shared bit is enough to drop the whole word: Clear(1) removes a word with flags 3, while
    // a word added with flags 0 survives any mask.
    void Clear(int mask) override {
        std::erase_if(m_words, [mask](const auto& w) { return (w.second & mask) != 0; });
    }
    bool Has(const std::u16string& word) const { return m_words.count(word) > 0; }

private:
    std::map<std::u16string, int> m_words;
};

// One walk of one word through one automaton.
class CWalk {
public:
    CWalk(const CDictionaryAutomaton& a, const CComplexLetterWord& word, const Mrw::CUnicodeSet* passover,
          bool compounds)
        : m_a(a), m_word(word), m_passover(passover), m_compounds(compounds) {}

    // Letters [first, last) of the word; the spelled text covers the whole word, the letters
    // outside the range keeping the character given in fixed.
    template <class F>
    void Run(int first, int last, F&& report) {
        m_first = first;
        m_last = last;
        // Positions outside the range stay 0 here. Go does not write them, so the callback may put
        // the hyphen there, and it stays for the later reports of this run.
        m_spelled.assign(size_t(m_word.m_count), u'\0');
        m_form.assign(size_t(m_word.m_count), u'\0');
        // Wrapped in a std::function so that Go need not be a template. It refers to the report
        // argument, so it may be called only while Run is active.
        m_report = [&](uint8_t tier) {
            if (FitsCaseShape()) report(m_spelled, m_parts, tier);
        };
        m_parts.clear();
        m_parts.push_back({kPartWord, first, 0});
        Go(m_a.Root(), first);
    }
    std::u16string& Spelled() { return m_spelled; }

private:
    // The dictionary's forms are matched without case, but a reading whose letters take their
    // case against the form is no reading of it ("oF" is not "of", "christian" not
    // "Christian"): the spelled letters keep the form's capitals and either its small letters,
    // or raise only the first letter (a capitalized word), or are all capitals.
    bool FitsCaseShape() const {
        // Example with the form "of": "Of" raises only the first letter and passes, "OF" raises
        // the f but has no small letter and passes, "oF" has both a raised later letter and a
        // small one and fails.
        bool raisedLater = false, anyLower = false;
        int letters = 0;
        for (int k = m_first; k < m_last; ++k) {
            const char16_t f = m_form[size_t(k)], c = m_spelled[size_t(k)];
            if (f == 0) continue;  // passed over
            if (u_islower(c)) anyLower = true;
            // Both tests ask for a true case pair, so ſ read for a stored s is not taken for a
            // change of case. Candidates tries a small letter only as itself or through ICONV, so
            // a small letter can face its own capital only through an ICONV pair.
            if (c != f && u_islower(c) && char16_t(u_toupper(c)) == f) return false;
            if (c != f && u_isupper(c) && char16_t(u_tolower(c)) == f && letters > 0) raisedLater = true;
            ++letters;
        }
        return !raisedLater || !anyLower;
    }
    void Candidates(char16_t c, char16_t out[3], int& n) const {
        n = 0;
        auto add = [&](char16_t d) {
            for (int i = 0; i < n; ++i)
                if (out[i] == d) return;
            out[n++] = d;
        };
        add(c);
        for (const auto& [from, to] : m_a.Header().iconv)
            if (from == c) add(to);
        const char16_t lower = char16_t(u_tolower(c));
        if (lower != c) add(lower);
    }
    bool Skippable(char16_t c) const {
        return m_a.Header().ignore.find(c) != std::u16string::npos || (m_passover && m_passover->Has(c));
    }
    void Go(int32_t s, int k) {
        const CMatchPart part = m_parts.back();
        if (k == m_last) {
            if (!m_a.IsFinal(s) || part.start == k) return;
            const uint8_t flags = m_a.Flags(s);
            if (m_parts.size() == 1 ? (flags & kMarkOnlyCompound) != 0 : !(flags & kMarkEnd)) return;
            m_parts.back().length = k - part.start;
            m_report(m_a.Tier(s));
            return;
        }
        // A compound member ends here: walk on from the root for the next one.
        if (m_compounds && m_parts.size() < 3 && k > part.start && m_a.IsFinal(s)) {
            // The first member needs kMarkBegin, a second one followed by a third needs
            // kMarkMiddle, and there are at most three. For hausboot, haus must carry kMarkBegin
            // and boot kMarkEnd, which gives the parts (0, 4) and (4, 4) as start and length. The
            // split is tried before the word is carried on, so a compound reading is reported
            // ahead of a single form of the same letters.
            const uint8_t flags = m_a.Flags(s);
            if (flags & (m_parts.size() == 1 ? kMarkBegin : kMarkMiddle)) {
                // The recursion adds parts and fills in lengths, so the list is put back for the
                // walk that goes on without a split.
                const auto saved = m_parts;
                if (m_parts.size() == 1) m_parts.back().type = kPartCompound;
                m_parts.back().length = k - part.start;
                m_parts.push_back({kPartCompound, k, 0});
                Go(m_a.Root(), k);
                m_parts = saved;
            }
        }
        // The alternatives for a place end with a zero. Deeper places are written anew on each
        // path, so neither text buffer needs restoring after a return.
        for (const char16_t* p = m_word.m_letters[k]; *p; ++p) {
            char16_t candidates[3];
            int n;
            Candidates(*p, candidates, n);
            m_spelled[size_t(k)] = *p;
            for (int i = 0; i < n; ++i) {
                const int32_t t = m_a.Step(s, candidates[i]);
                m_form[size_t(k)] = candidates[i];
                if (t >= 0) Go(t, k + 1);
            }
            // 0 can stand for a letter passed over because no edge carries the character 0.
            m_form[size_t(k)] = 0;
            // A skippable letter that also has an edge is tried both ways. Passing over keeps the
            // state but uses up the place, and the letter still appears in the spelling.
            if (Skippable(*p)) Go(s, k + 1);
        }
    }

    const CDictionaryAutomaton& m_a;
    const CComplexLetterWord& m_word;
    const Mrw::CUnicodeSet* m_passover;
    bool m_compounds;
    int m_first = 0;
    int m_last = 0;
    std::u16string m_spelled;
    std::u16string m_form;  // the form's character each letter stepped with; 0: passed over
    std::vector<CMatchPart> m_parts;
    std::function<void(uint8_t)> m_report;
};

// The prefixes of a dictionary's forms: a state is an automaton state, every one of which begins
// some form, so every state may end the input. A state that ends a whole form also hands each
// position to its continuation (what may follow the word, such as trailing punctuation), so a
// chain reads the prefixes of a form followed by what its continuation reads. The machine holds
// its dictionary.
class CPrefixMachine : public IMachine {
public:
    explicit CPrefixMachine(Mrw::CPtr<IDictionary> dictionary)
        : m_dictionary(std::move(dictionary)),
          m_automaton(dynamic_cast<const CAutomatonDictionary&>(*m_dictionary).Automaton()) {}
    Mrw::CPtr<IMachineState> CreateState(IMachineState* next) override;
    bool HasCharacterSets() const override { return false; }
    void GetCharacterSets(Mrw::CUnicodeSet sets[MS_Count]) const override {
        for (int i = 0; i < MS_Count; ++i) sets[i].Empty();
    }
    const CDictionaryAutomaton& Automaton() const { return m_automaton; }

private:
    // Must stay declared before m_automaton: members are initialised in this order, and the
    // reference is taken out of the dictionary held here.
    Mrw::CPtr<IDictionary> m_dictionary;
    const CDictionaryAutomaton& m_automaton;
};

class CPrefixState : public IMachineState {
public:
    CPrefixState(CPrefixMachine& owner, int32_t state, IMachineState* next)
        : m_owner(owner), m_state(state), m_next(next) {}
    // Follows each alternative as it stands and in lower case. ICONV pairs, ignored letters and
    // the case shape play no part, so the machine can let through "oF" for "of", which CWalk
    // rejects.
    void Step(const char16_t* alternatives, int script, INondeterministicMachineState& driver) override {
        const CDictionaryAutomaton& a = m_owner.Automaton();
        auto step = [&](char16_t c) {
            const int32_t t = a.Step(m_state, c);
            if (t >= 0) driver.AddState(Mrw::CPtr<IMachineState>(new CPrefixState(m_owner, t, m_next.Get())).Get());
        };
        for (const char16_t* p = alternatives; *p; ++p) {
            step(*p);
            const char16_t lower = char16_t(u_tolower(*p));
            if (lower != *p) step(lower);
        }
        // The continuation gets the same letter, because m_state is the state before it: after
        // haus, a comma without an edge can still start what follows. A letter that prolongs the
        // form goes both ways.
        if (m_next && a.IsFinal(m_state)) m_next->Step(alternatives, script, driver);
    }
    bool IsFinal() const override { return true; }
    IMachine* GetOwner() const override { return &m_owner; }
    bool Merge(IMachineState& other) override { return Compare(other) == 0; }
    int Compare(const IMachineState& other) const override {
        const auto* o = dynamic_cast<const CPrefixState*>(&other);
        if (!o || o->GetOwner() != GetOwner()) MRW_INTERNAL_ERROR();
        if (m_state != o->m_state) return m_state < o->m_state ? -1 : 1;
        // Continuations are ordered by creation number and not by address, since addresses can
        // differ from run to run; no continuation counts as 0.
        const uint64_t x = m_next ? m_next->CreationNumber() : 0, y = o->m_next ? o->m_next->CreationNumber() : 0;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    void Dump(Mrw::CUnicodeString& out) const override {
        out += u"prefix state ";
        out += Mrw::CUnicodeString::FromUtf8(std::to_string(m_state));
    }

private:
    CPrefixMachine& m_owner;
    int32_t m_state;
    Mrw::CPtr<IMachineState> m_next;
};

// Needs an automaton with at least one state, or Root would be -1; CreateMachine returns null for
// an empty one before a machine exists.
Mrw::CPtr<IMachineState> CPrefixMachine::CreateState(IMachineState* next) {
    return Mrw::CPtr<IMachineState>(new CPrefixState(*this, m_automaton.Root(), next));
}

bool Offers(const char16_t* letter, char16_t c) {
    for (; *letter; ++letter)
        if (*letter == c) return true;
    return false;
}

class CMorphology : public IMorphology {
public:
    void CheckContextPattern(const CQuery& q, ICheckContextPatternCallback& cb) override { Check(q, cb, false); }
    void CheckContextPatternEx(const CQuery& q, ICheckContextPatternCallback& cb) override { Check(q, cb, true); }
    Mrw::CPtr<IMachine> CreateMachine(IContextLanguage& language, int, int) override {
        IDictionary* d = language.GetDictionary();
        const auto* dictionary = dynamic_cast<const CAutomatonDictionary*>(d);
        if (!dictionary) MRW_INTERNAL_ERROR();
        if (dictionary->Automaton().StateCount() == 0) return nullptr;
        return Mrw::CPtr<IMachine>(new CPrefixMachine(Mrw::CPtr<IDictionary>(d)));
    }
    Mrw::CPtr<IContext> CreateContext() override { return Mrw::CPtr<IContext>(new CContext); }
    void GenerateTrigramms(ILanguage& language, ITrigrammGeneratorCallback& callback) override;

private:
    void Check(const CQuery& q, ICheckContextPatternCallback& cb, bool compounds);
};

void CMorphology::Check(const CQuery& q, ICheckContextPatternCallback& cb, bool compounds) {
    if (q.wordCount < 0 || (q.wordCount > 0 && !q.words)) MRW_INTERNAL_ERROR();
    const CContext* context = dynamic_cast<const CContext*>(q.context);
    for (int wi = 0; wi < q.wordCount; ++wi) {
        const CComplexLetterWord& word = q.words[wi];
        if (word.m_count <= 0 || !word.m_letters) continue;
        // One set per word, shared by its languages: a spelling found through an earlier language
        // hides the same kind and spelling from a later one, together with its tier and flags. The
        // order of q.languages therefore matters.
        std::set<std::pair<int, std::u16string>> reported;
        for (int li = 0; li < q.languages.GetSize(); ++li) {
            IContextLanguage* language = q.languages[li];
            if (!language) continue;
            const auto* dictionary = dynamic_cast<const CAutomatonDictionary*>(language->GetDictionary());
            if (!dictionary || dictionary->Automaton().StateCount() == 0) continue;
            const bool user = dynamic_cast<const IUserDictionary*>(language->GetDictionary()) != nullptr;
            CWalk walk(dictionary->Automaton(), word, language->GetPassoverCharacters(), compounds);
            const int n = word.m_count;
            // With a single letter, taking off the hyphen would leave an empty range.
            const bool hyphenFirst = n > 1 && Offers(word.m_letters[0], u'-');
            const bool hyphenLast = n > 1 && Offers(word.m_letters[n - 1], u'-');
            // The bounds are [first, last). For "-foot" n is 5: the whole word is walked as 0 to
            // 5, and foot as 1 to 5. A word with hyphens at both ends loses one per range, never
            // both.
            struct {
                int kind, first, last;
                bool on;
            } ranges[] = {{MK_Word, 0, n, true}, {MK_HyphenBefore, 1, n, hyphenFirst}, {MK_HyphenAfter, 0, n - 1, hyphenLast}};
            for (const auto& r : ranges) {
                if (!r.on) continue;
                walk.Run(r.first, r.last, [&](std::u16string& spelled, const std::vector<CMatchPart>& parts, uint8_t tier) {
                    if (r.kind == MK_HyphenBefore) spelled[0] = u'-';
                    if (r.kind == MK_HyphenAfter) spelled[size_t(n - 1)] = u'-';
                    const std::u16string body = spelled.substr(size_t(r.first), size_t(r.last - r.first));
                    int kind = r.kind;
                    // body is not empty, as Go reports no empty part. The kind changes before the
                    // test for duplicates, because it is part of the key.
                    if (kind == MK_Word && body.back() == u'.') kind = MK_FullStopAfter;
                    if (!reported.emplace(kind, spelled).second) return;
                    CMatch m;
                    m.kind = kind;
                    // word and parts point into buffers of the walk that change as it goes on, so
                    // the callback must copy what it wants to keep.
                    m.word = spelled.c_str();
                    m.wordIndex = wi;
                    m.weight = MatchWeightOfTier(tier);
                    m.flagB = tier;
                    if (context && context->Has(body)) {
                        m.weight += 10;
                        m.flagA |= kMatchFromContext;
                    }
                    if (user) m.flagA |= kMatchFromUser;
                    if (parts.size() > 1) m.flagA |= kMatchCompound;
                    m.partCount = int32_t(parts.size());
                    m.parts = parts.data();
                    cb.OnMatch(m);
                });
            }
        }
    }
}

void CMorphology::GenerateTrigramms(ILanguage& language, ITrigrammGeneratorCallback& callback) {
    const auto* dictionary = dynamic_cast<const CAutomatonDictionary*>(&language);
    if (!dictionary) MRW_INTERNAL_ERROR();
    const CDictionaryAutomaton& a = dictionary->Automaton();
    if (a.StateCount() == 0) return;
    Mrw::CUnicodeSet alphabet;
    language.GetAlphabet(alphabet);
    // Every form, split at hyphens; the pieces of 3 or more letters all in the alphabet give
    // their trigrams: kind 1 the first, 2 the last, 0 the others.
    std::u16string form;
    // One letter outside the alphabet drops the whole piece. hause gives hau with kind 1, aus with
    // 0 and use with 2; a piece of exactly 3 letters is both first and last and counts as 1.
    auto piece = [&](std::u16string_view w) {
        if (w.size() < 3) return;
        for (char16_t c : w)
            if (!alphabet.Has(c)) return;
        for (size_t i = 0; i + 3 <= w.size(); ++i) {
            const char16_t t[3] = {w[i], w[i + 1], w[i + 2]};
            callback.OnTrigramm(t, i == 0 ? 1 : i + 3 == w.size() ? 2 : 0);
        }
    };
    // A std::function, since the lambda has to call itself. A state shared by several forms is
    // entered once for each path to it, which is what yields every form in full; edges lead to
    // lower states, so the recursion ends.
    std::function<void(int32_t)> walk = [&](int32_t s) {
        if (a.IsFinal(s)) {
            size_t start = 0;
            for (size_t i = 0; i <= form.size(); ++i)
                if (i == form.size() || form[i] == u'-') {
                    piece(std::u16string_view(form).substr(start, i - start));
                    start = i + 1;
                }
        }
        for (int32_t i = 0; i < a.OutDegree(s); ++i) {
            form += a.EdgeChar(s, i);
            walk(a.EdgeTarget(s, i));
            form.pop_back();
        }
    };
    walk(a.Root());
}

// Decodes one line of a user dictionary; false on invalid UTF-8, a NUL or a character beyond
// the Basic Multilingual Plane.
bool DecodeLine(const std::string& line, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < line.size();) {
        const unsigned char c = line[i];
        uint32_t cp;
        size_t n;
        if (c == 0) return false;
        if (c < 0x80) cp = c, n = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
        else return false;
        if (i + n > line.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            if ((line[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (line[i + k] & 0x3F);
        }
        // Refuses a character written in more bytes than it needs, and surrogates. C0 80 would
        // otherwise decode to 0, which the builder does not accept in a word.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out += char16_t(cp);
        i += n;
    }
    return true;
}

}  // namespace

CEngine::CEngine(std::string folder) : m_folder(std::move(folder)) {}

std::string CEngine::ConfiguredFolder() {
    // The setting object is made once, but its value is read at each call; an empty value selects
    // the folder lang beside the module.
    static Mrw::CSetup<Mrw::CUnicodeString> folder(u"Lumen\\Morphology", u"DictionaryFolder", u"");
    const Mrw::CUnicodeString value = folder.Get();
    if (value.Length() > 0) return value.ToUtf8();
    return (Mrw::GetModuleFolder(MrwThisModuleHandle()) + u"/lang").ToUtf8();
}

void CEngine::Scan() {
    if (m_scanned) return;
    // Set before the work, so a folder that cannot be opened is not tried again, and files added
    // later are not seen by this engine.
    m_scanned = true;
    DIR* dir = opendir(m_folder.c_str());
    if (!dir) return;  // no folder: no language has support
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".ldic") == 0) names.push_back(name);
    }
    closedir(dir);
    // readdir gives no fixed order. Sorting makes the choice between stems of equal length
    // repeatable: the first name wins, since only a strictly shorter stem replaces it.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = m_folder + "/" + name;
        // Only the headers: which language a file serves is all the scan needs, and reading
        // every automaton of the folder would cost more than the page.
        CDictionaryHeader header;
        try {
            header = CDictionaryAutomaton::ReadHeader(Mrw::CUnicodeString::FromUtf8(path));
        } catch (const Mrw::CErrorException&) {
            continue;  // a bad file serves nothing; opening its language reports it
        }
        const int16_t language = header.languageId;
        CFile file{path, name.substr(0, name.size() - 5), header.source, header.served};
        const auto it = m_files.find(language);
        if (it == m_files.end() || file.stem.size() < it->second.stem.size()) m_files[language] = file;
    }
}

int16_t CEngine::GetDictionaryLanguage(int16_t language) {
    Scan();
    if (m_files.count(language)) return language;
    // A variant is served by a file that lists it, the one with the shortest name (en before
    // en_GB).
    const CFile* best = nullptr;
    int16_t bestLanguage = 0;
    for (const auto& [id, file] : m_files)
        if (std::binary_search(file.served.begin(), file.served.end(), language) &&
            (!best || file.stem.size() < best->stem.size())) {
            best = &file;
            bestLanguage = id;
        }
    return bestLanguage;
}

// Looks only at the language's own file: 0 none, 1 a word list, 2 an affix dictionary. A variant
// served by another language's file gives 0 here; GetDictionaryLanguage finds the language that
// serves it.
int CEngine::GetLanguageSupport(int16_t language) {
    Scan();
    const auto it = m_files.find(language);
    if (it == m_files.end()) return 0;
    return it->second.source == kSourceAffix ? 2 : 1;
}

Mrw::CPtr<ILanguage> CEngine::GetLanguage(int16_t language) {
    Scan();
    // If loading raises, the entry stays null and the next call tries again. A language without a
    // file is kept too, with an empty automaton.
    auto& held = m_languages[language];
    if (!held) {
        const auto it = m_files.find(language);
        held = new CLanguage(language, it == m_files.end() ? std::string() : it->second.path);
    }
    return held;
}

Mrw::CPtr<IMorphology> CEngine::CreateMorphology() { return Mrw::CPtr<IMorphology>(new CMorphology); }

Mrw::CPtr<IUserDictionary> CEngine::OpenUserDictionary(const Mrw::CUnicodeString& fileName) {
    const std::string name = fileName.ToUtf8();
    auto bad = [&fileName]() { Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, fileName); };
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, so that the test for a
    // regular file can refuse it.
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) Mrw::GenerateCheck(Mrw::ERR_CANT_OPEN_FILE, fileName, Mrw::CUnicodeString::FromUtf8(strerror(errno)));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        Mrw::GenerateCheck(Mrw::ERR_CANT_OPEN_FILE, fileName, Mrw::CUnicodeString::FromUtf8(strerror(EINVAL)));
    }
    close(fd);
    if (size_t(st.st_size) > kMaxUserDictionaryBytes) bad();
    std::ifstream in(name, std::ios::binary);
    std::vector<std::u16string> words;
    std::string line;
    std::u16string word;
    size_t total = 0;
    while (std::getline(in, line)) {
        // Counts a line end even for a last line without one, so a file of exactly the limit can
        // come to the limit + 1, which the next test still allows.
        total += line.size() + 1;
        if (total > kMaxUserDictionaryBytes + 1) bad();  // grew while read
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxUserWordBytes || !DecodeLine(line, word)) bad();
        // Blank lines are dropped, as Add treats an empty word as an internal error.
        if (!word.empty()) words.push_back(word);
    }
    // Add needs ascending order; equal words then stand side by side and are joined there.
    std::sort(words.begin(), words.end());
    CAutomatonBuilder builder;
    // Without marks a user word matches alone but cannot be a member of a compound.
    for (const auto& w : words) builder.Add(w, 0, kTierStem);
    // The default header has no ICONV pairs and no IGNORE characters, so only lower case and the
    // language's passover characters widen a match.
    CDictionaryHeader header;
    CDictionaryAutomaton automaton;
    automaton.Parse(builder.Finish(header), fileName);
    return Mrw::CPtr<IUserDictionary>(new CUserDictionary(std::move(automaton)));
}

}  // namespace Morphology
