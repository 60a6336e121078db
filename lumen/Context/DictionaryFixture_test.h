// What the dictionary tests share: readings made from letters, small dictionaries of our own
// written by the morphology builder and served by the real engine, languages listing them, and
// a host's external dictionary over a word list.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/LineFrag/LetterReading_test.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/page/TestHost.h"
#include "lumen/public/MorphologyHolder.h"
#include "lumen/public/TextLanguage.h"
#include "modules/Morphology/Automaton.h"
#include "modules/Morphology/Engine.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/ObjectFactory.h"

namespace dictfixture {

using LineFrag::CContextVariant;

// A reading whose letter i offers letters[i]; the body runs from begin to end (-1: the last).
inline CContextVariant Reading(const std::vector<std::u16string>& letters, int begin = 0, int end = -1,
                               const LineFrag::CModel* model = nullptr) {
    CContextVariant v = readingtest::LetterReading(letters);
    v.CoreBegin = int16_t(begin);
    v.CoreEnd = v.TailEnd = int16_t(end < 0 ? letters.size() : size_t(end));
    v.Model = model;
    return v;
}

// One letter a character of word.
inline CContextVariant Plain(std::u16string_view word) {
    std::vector<std::u16string> letters;
    for (char16_t c : word) letters.emplace_back(1, c);
    return Reading(letters);
}

inline int16_t Id(const char* name) { return LangInfo::GetLanguageId(name); }
inline int16_t English() { return Id("EnglishUnitedStates"); }
inline int16_t German() { return Id("German"); }
inline int16_t French() { return Id("French"); }

// Writes folder/file.ldic for language with the given words.
inline void WriteDictionary(const std::filesystem::path& folder, const char* file, int16_t language,
                            std::vector<std::u16string> words) {
    std::sort(words.begin(), words.end());
    Morphology::CAutomatonBuilder b;
    for (const std::u16string& w : words) b.Add(w, 0, Morphology::kTierStem);
    Morphology::CDictionaryHeader h;
    h.languageId = language;
    h.source = Morphology::kSourceWordList;
    for (char16_t c = u'a'; c <= u'z'; ++c) h.alphabet += c;
    Morphology::WriteFileAtomically((folder / (std::string(file) + ".ldic")).string(), b.Finish(h));
}

inline std::filesystem::path& Folder() {
    static std::filesystem::path folder;
    return folder;
}

class CFixtureEngine : public Morphology::CEngine {
public:
    CFixtureEngine() : CEngine(Folder().string()) {}
};

// Three small dictionaries, English, German and French, served by the engine of the suite.
class CDictionarySuite : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Folder() = std::filesystem::temp_directory_path() / ("dictionary_fixture_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder());
        WriteDictionary(Folder(), "en", English(), {u"hello", u"help", u"world", u"cat"});
        WriteDictionary(Folder(), "de", German(), {u"hallo", u"haus", u"welt", u"cat"});
        WriteDictionary(Folder(), "fr", French(), {u"hallo", u"chat", u"monde"});
        Mrw::RegisterCreateObjectFunction([]() { return Mrw::CPtr<Mrw::IObject>(new CFixtureEngine); },
                                          typeid(CFixtureEngine), u"Morphology.Engine");
    }
    static void TearDownTestSuite() {
        Mrw::UnregisterCreateObjectFunction(typeid(CFixtureEngine));
        std::filesystem::remove_all(Folder());
    }
    CMorphologyHolder m_registration;
};

// A host dictionary over a word list: a word of the list is accepted when each of its
// characters is among its letter's alternatives; a prefix continues when some word begins with
// characters it allows. Every call is counted.
class CWordListDictionary : public IExternalDictionary {
public:
    explicit CWordListDictionary(std::vector<std::u16string> words, uint32_t flags = 0, int weight = 100)
        : words(std::move(words)), flags(flags), weight(weight) {}
    uint32_t GetFlags() const override { return flags; }
    void CheckWords(const IRecognizerCollection<IFuzzyString>& request, IExternalDictionaryCallback& callback) override {
        ++checks;
        for (int i = 0; i < request.GetCount(); ++i) {
            const Mrw::CPtr<IFuzzyString> word = request.GetItem(i);
            for (const std::u16string& w : words)
                if (int(w.size()) == word->GetLength() && Allows(*word, w, w.size()))
                    callback.OnWordFound(Mrw::CUnicodeString(w.c_str()), weight, i);
        }
    }
    bool CanContinue(const IFuzzyString& prefix) override {
        ++continues;
        if (all) return true;
        for (const std::u16string& w : words)
            if (int(w.size()) >= prefix.GetLength() && Allows(prefix, w, size_t(prefix.GetLength()))) return true;
        return false;
    }
    static bool Allows(const IFuzzyString& word, const std::u16string& w, size_t n) {
        for (size_t k = 0; k < n; ++k)
            if (std::u16string_view(word.GetLetter(int(k))).find(w[k]) == std::u16string_view::npos) return false;
        return true;
    }

    std::vector<std::u16string> words;
    uint32_t flags;
    int weight;
    bool all = false;
    int checks = 0;
    int continues = 0;
};

inline Mrw::CPtr<testhost::CStandardDictionary> Standard(int16_t language, int weight = 100) {
    Mrw::CPtr<testhost::CStandardDictionary> d(new testhost::CStandardDictionary);
    d->language = language;
    d->weight = weight;
    return d;
}

inline Mrw::CPtr<testhost::CExternalDictionaryDescription> External(Mrw::CPtr<IExternalDictionary> dictionary,
                                                                    int weight = 100) {
    Mrw::CPtr<testhost::CExternalDictionaryDescription> d(new testhost::CExternalDictionaryDescription);
    d->dictionary = std::move(dictionary);
    d->weight = weight;
    return d;
}

// A recognition language listing descriptions in order.
inline Mrw::CPtr<testhost::CRecognitionLanguage> Language(int16_t id,
                                                         std::vector<Mrw::CPtr<IDictionaryDescription>> descriptions) {
    Mrw::CPtr<testhost::CRecognitionLanguage> l(new testhost::CRecognitionLanguage);
    l->id = id;
    l->dictionaries->items = std::move(descriptions);
    return l;
}

// The results as (text, weight) in order.
template <class Results>
std::vector<std::pair<std::u16string, int>> Found(const Results& results) {
    std::vector<std::pair<std::u16string, int>> out;
    for (const auto& r : results) out.emplace_back(std::u16string(r.text.View()), r.weight);
    return out;
}

}  // namespace dictfixture
