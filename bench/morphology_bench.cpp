// Words whose letters have one to three alternatives, checked against the dictionary: our walk
// over the automaton of the word list, and libhunspell spelling each reading in turn. The word
// list is wamerican's, the hunspell dictionary en_US (both Debian packages); one run each.
#include <benchmark/benchmark.h>
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "modules/Morphology/Engine.h"

namespace {

struct CSample {
    std::vector<std::vector<std::u16string>> letters;  // the alternatives of each letter of each word
    Morphology::CDictionaryAutomaton automaton;
};

const CSample& Sample() {
    static const CSample sample = [] {
        CSample s;
        std::ifstream in("/usr/share/dict/american-english");
        std::vector<std::u16string> words;
        std::string line;
        while (std::getline(in, line))
            if (!line.empty()) words.emplace_back(Mrw::CUnicodeString::FromUtf8(line).View());
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        Morphology::CAutomatonBuilder builder;
        for (const auto& w : words) builder.Add(w, 0, Morphology::kTierWordList);
        s.automaton.Parse(builder.Finish({}), u"american-english");
        std::mt19937 random(5);
        std::vector<std::u16string> ascii;
        for (const auto& w : words)
            if (w.size() <= 10 && std::all_of(w.begin(), w.end(), [](char16_t c) { return c >= u'a' && c <= u'z'; }))
                ascii.push_back(w);
        for (int i = 0; i < 10000 && !ascii.empty(); ++i) {
            const auto& w = ascii[random() % ascii.size()];
            std::u16string alternatives;
            std::vector<std::u16string> word;
            for (char16_t c : w) {
                std::u16string a(1, c);
                const unsigned r = random() % 10;
                for (unsigned k = r < 6 ? 0 : r < 9 ? 1 : 2; k > 0; --k) a += char16_t(u'a' + random() % 26);
                word.push_back(a);
            }
            s.letters.push_back(word);
        }
        return s;
    }();
    return sample;
}

class CDictionary : public Morphology::CAutomatonDictionary, public Morphology::IUserDictionary {
public:
    const Morphology::CDictionaryAutomaton& Automaton() const override { return Sample().automaton; }
};

class CLanguage : public Morphology::IContextLanguage {
public:
    Morphology::IDictionary* GetDictionary() const override { return m_d.Get(); }
    const Mrw::CUnicodeSet* GetPassoverCharacters() const override { return nullptr; }
    Mrw::CUnicodeString GetName() const override { return u"en"; }
    void* GetReserved() const override { return nullptr; }

private:
    Mrw::CPtr<Morphology::IDictionary> m_d{new CDictionary};
};

class CCount : public Morphology::ICheckContextPatternCallback {
public:
    void OnMatch(const Morphology::CMatch&) override { ++matches; }
    int64_t matches = 0;
};

void BM_FuzzyCheck_Lumen(benchmark::State& state) {
    const CSample& s = Sample();
    Morphology::CEngine engine("/nonexistent");
    auto morphology = engine.CreateMorphology();
    Mrw::CPtr<CLanguage> language(new CLanguage);
    std::vector<std::vector<const char16_t*>> pointers;
    std::vector<Morphology::CComplexLetterWord> words;
    for (const auto& w : s.letters) {
        pointers.emplace_back();
        for (const auto& a : w) pointers.back().push_back(a.c_str());
    }
    for (auto& p : pointers) words.push_back({int32_t(p.size()), p.data()});
    CCount count;
    for (auto _ : state) {
        Morphology::CQuery q;
        q.languages.Add(language.Get());
        q.wordCount = int32_t(words.size());
        q.words = words.data();
        morphology->CheckContextPattern(q, count);
    }
    state.counters["matches"] = double(count.matches);
}

void BM_FuzzyCheck_Hunspell(benchmark::State& state) {
    const CSample& s = Sample();
    Hunspell speller("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
    int64_t matches = 0;
    for (auto _ : state) {
        for (const auto& w : s.letters) {
            std::vector<size_t> at(w.size(), 0);
            for (;;) {
                std::string reading;
                for (size_t i = 0; i < w.size(); ++i) reading += char(w[i][at[i]]);
                matches += speller.spell(reading);
                size_t i = 0;
                while (i < w.size() && ++at[i] == w[i].size()) at[i++] = 0;
                if (i == w.size()) break;
            }
        }
    }
    state.counters["matches"] = double(matches);
}

}  // namespace

BENCHMARK(BM_FuzzyCheck_Lumen)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzyCheck_Hunspell)->Iterations(1)->Unit(benchmark::kMillisecond);
