/*
 * Runs a dictionary request through the morphology engine and the host's external dictionaries and
 * gathers the accepted spellings. The static checks replace their result list, so the processors
 * run each dictionary into a local list and append that to the caller's. Answers arrive through
 * one callback object, which uses the word index to find the reading and builds the result with
 * the dictionary's weight. Initialize has to succeed before a processor is asked anything, as it
 * collects the dictionaries that the checks and the prefix machine work from.
 */
#include "lumen/Context/DictionaryRequestProcessor.h"

#include <string_view>

#include "lumen/Context/AlternationMachine.h"
#include "lumen/Context/ExternalDictionaryMachine.h"
#include "lumen/public/MorphologyHolder.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace {

// Receives the answers of one check and builds them into results under the memory manager that
// was current when the check began.
class CCheckCallback final : public Morphology::ICheckContextPatternCallback, public IExternalDictionaryCallback {
public:
    // Takes the manager that is current at construction, so the callback must be created before a
    // check switches to the default manager; otherwise results would be built in the wrong one.
    CCheckCallback(const CDictionaryRequest& request, int32_t percentage, CDictionaryResults& results)
        : m_request(request), m_percentage(percentage), m_results(results), m_manager(Mrw::GetCurrentMemoryManager()) {}

    void OnMatch(const Morphology::CMatch& match) override {
        Mrw::CMemoryManagerSwitcher switcher(m_manager);
        // The engine numbers words as GetComplexWords laid them out, which is request order, so
        // the index fits GetVariant directly. A bad index from the engine is an internal error,
        // whereas one from a host dictionary is only dropped.
        if (match.wordIndex < 0 || match.wordIndex >= m_request.GetSize()) MRW_INTERNAL_ERROR();
        m_results.emplace_back(m_request.GetVariant(match.wordIndex), match, m_percentage);
    }

    void OnWordFound(const Mrw::CUnicodeString& word, int weight, int index) override {
        Mrw::CMemoryManagerSwitcher switcher(m_manager);
        // The host's answers are not trusted: a result must be a spelling of a word it was asked.
        if (index < 0 || index >= m_request.GetSize()) {
            Mrw::Trace("External dictionary: word index %d outside the request of %d words; dropped.\n", index,
                       m_request.GetSize());
            return;
        }
        const std::u16string_view text(word.Ptr());
        const int letters = m_request.GetAt(index)->GetLength();
        // Align raises an internal error for a spelling that does not fill its body, so a wrong
        // length is dropped before it gets there. The count leaves out line-end letters: a body of
        // six letters with one of them has a word of five, so five characters pass and six do not.
        if (text.size() != size_t(letters)) {
            Mrw::Trace("External dictionary: a spelling of %zu characters for a word of %d letters; dropped.\n",
                       text.size(), letters);
            return;
        }
        m_results.emplace_back(m_request.GetVariant(index), word.Ptr(), weight, m_percentage);
    }

private:
    const CDictionaryRequest& m_request;
    int32_t m_percentage;
    CDictionaryResults& m_results;
    Mrw::IMemoryManager* m_manager;
};

// The request's words as the host's dictionaries read them.
class CRequestWords final : public IRecognizerCollection<IFuzzyString> {
public:
    explicit CRequestWords(const CDictionaryRequest& request) : m_request(request) {}
    int GetCount() const override { return m_request.GetSize(); }
    Mrw::CPtr<IFuzzyString> GetItem(int index) const override { return m_request.GetAt(index); }

private:
    const CDictionaryRequest& m_request;
};

// Empties the source after moving its results, so one local list can serve dictionary after
// dictionary.
void Append(CDictionaryResults& to, CDictionaryResults& from) {
    for (CDictionaryResult& r : from) to.push_back(std::move(r));
    from.clear();
}

// Asks the dictionaries one by one, so each answer carries the weight of the dictionary that gave
// it; a joint query has a single percentage for all its languages. Nothing is merged: a word
// accepted by two dictionaries gives two results. If a later dictionary throws, the results
// already appended stay in the caller's list.
void RunEachDescription(const std::vector<Mrw::CPtr<CMorphologyDictionaryDescription>>& descriptions,
                        const CDictionaryRequest* request, Morphology::IContext* context, int flags, bool secondCheck,
                        CDictionaryResults& results) {
    CDictionaryResults local;
    for (const Mrw::CPtr<CMorphologyDictionaryDescription>& d : descriptions) {
        Morphology::IContextLanguage* language = d.Get();
        if (language == nullptr) MRW_INTERNAL_ERROR();
        CDictionaryRequestProcessor::CheckWithMorphology(local, request, {&language, 1}, context, flags, secondCheck,
                                                         d->GetWeight());
        Append(results, local);
    }
}

}  // namespace

void CDictionaryRequestProcessor::CheckWithMorphology(CDictionaryResults& results, const CDictionaryRequest* request,
                                                      std::span<Morphology::IContextLanguage* const> languages,
                                                      Morphology::IContext* context, int flags, bool secondCheck,
                                                      int32_t percentage) {
    if (request == nullptr || request->GetSize() == 0 || languages.empty() || percentage < 0) MRW_INTERNAL_ERROR();
    results.clear();
    CCheckCallback callback(*request, percentage, results);
    Morphology::CQuery query;
    for (Morphology::IContextLanguage* language : languages) {
        if (language == nullptr) MRW_INTERNAL_ERROR();
        query.languages.Add(language);
    }
    // The query holds a bare pointer into this array, and the records in turn point at letters
    // owned by the request, so both must stay alive and unchanged until the engine returns.
    Mrw::CArray<Morphology::CComplexLetterWord> words;
    request->GetComplexWords(words);
    query.wordCount = words.GetSize();
    query.words = words.GetSize() > 0 ? words.data() : nullptr;
    query.flags = flags;
    query.context = context;
    // Declared before the switcher, so it is released after the caller's manager has been
    // restored.
    const Mrw::CPtr<Morphology::IMorphology> morphology = CMorphologyHolder::GetMorphology();
    if (!morphology) MRW_INTERNAL_ERROR();
    // The engine's objects live in the default manager; each answer switches back to ours.
    Mrw::CMemoryManagerSwitcher switcher(Mrw::GetDefaultMemoryManager());
    if (secondCheck) morphology->CheckContextPatternEx(query, callback);
    else morphology->CheckContextPattern(query, callback);
}

void CDictionaryRequestProcessor::CheckWithExternalDictionary(CDictionaryResults& results, int32_t percentage,
                                                              const CDictionaryRequest* request,
                                                              IExternalDictionary* dictionary) {
    if (request == nullptr || request->GetSize() == 0 || dictionary == nullptr || percentage < 0) MRW_INTERNAL_ERROR();
    results.clear();
    CCheckCallback callback(*request, percentage, results);
    // The host runs under the caller's manager, with no switch here. The wrapper refers to the
    // request without copying it and is held until CheckWords returns.
    const Mrw::CPtr<CRequestWords> words(new CRequestWords(*request));
    dictionary->CheckWords(*words, callback);
}

// Keeps the order of the language's list, and a language without a list gives an empty vector.
// Every description gets the same passover set and name. Types other than standard and user are
// skipped silently, but a null entry is an internal error.
std::vector<Mrw::CPtr<CMorphologyDictionaryDescription>> MorphologyDescriptionsOf(const IRecognitionLanguage& language,
                                                                                  bool standardOnly) {
    std::vector<Mrw::CPtr<CMorphologyDictionaryDescription>> out;
    const Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> list = language.GetDictionaryDescriptions();
    if (!list) return out;
    const Mrw::CUnicodeSet passover = language.GetCharacterSet(3);
    const Mrw::CUnicodeString name = LangInfo::GetLanguageName(language.GetLanguageId());
    for (int i = 0; i < list->GetCount(); ++i) {
        const Mrw::CPtr<IDictionaryDescription> d = list->GetItem(i);
        if (!d) MRW_INTERNAL_ERROR();
        const int type = d->GetType();
        if (type == DICTIONARY_STANDARD || (type == DICTIONARY_USER && !standardOnly))
            out.emplace_back(new CMorphologyDictionaryDescription(*d, passover, name));
    }
    return out;
}

bool CMonolingualDictionaryRequestProcessor::Initialize(const IRecognitionLanguage& language,
                                                        Morphology::IContext* context, bool flag) {
    m_descriptions = MorphologyDescriptionsOf(language, false);
    // Emptied first, so that initializing again replaces the external dictionaries and does not
    // add to them.
    m_external.SetSize(0);
    const Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> list = language.GetDictionaryDescriptions();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const Mrw::CPtr<IDictionaryDescription> d = list->GetItem(i);
        if (!d || d->GetType() != DICTIONARY_EXTERNAL) continue;
        const auto* external = dynamic_cast<const IExternalDictionaryDescription*>(d.Get());
        if (external == nullptr) MRW_INTERNAL_ERROR();
        SExternalDictionaryHolder holder;
        external->GetDictionary(holder.dictionary);
        // Refused at setup, because CheckWithExternalDictionary would raise the same error for a
        // null dictionary or a negative weight in the middle of a check.
        if (!holder.dictionary || d->GetWeight() < 0) MRW_INTERNAL_ERROR();
        holder.weight = d->GetWeight();
        m_external.Add(std::move(holder));
    }
    m_context = context;
    m_flag = flag;
    return !m_descriptions.empty() || m_external.GetSize() > 0;
}

// A single external dictionary with bit 1 set turns the extended check off for the whole
// processor, engine dictionaries included. Without external dictionaries the answer is true.
bool CMonolingualDictionaryRequestProcessor::SupportsSecondCheck() const {
    for (const SExternalDictionaryHolder& h : m_external)
        if ((h.dictionary->GetFlags() & 1) != 0) return false;
    return true;
}

// secondCheck affects the engine's part alone; external dictionaries are asked the same way for
// either value. Results therefore come grouped by dictionary, engine ones first.
void CMonolingualDictionaryRequestProcessor::CheckRequest(const CDictionaryRequest* request, bool secondCheck,
                                                          CDictionaryResults& results) {
    RunEachDescription(m_descriptions, request, m_context.Get(), m_flag ? 2 : 0, secondCheck, results);
    CDictionaryResults local;
    for (const SExternalDictionaryHolder& h : m_external) {
        CheckWithExternalDictionary(local, h.weight, request, h.dictionary.Get());
        Append(results, local);
    }
}

Mrw::CPtr<IMachine> CMonolingualDictionaryRequestProcessor::CreateMachine() {
    std::vector<Mrw::CPtr<IMachine>> machines;
    if (!m_descriptions.empty()) {
        const Mrw::CPtr<Morphology::IMorphology> morphology = CMorphologyHolder::GetMorphology();
        if (!morphology) MRW_INTERNAL_ERROR();
        // Limited to this block, so the engine's machines are created under the default manager,
        // while the external machines and the alternation below are created under the caller's.
        Mrw::CMemoryManagerSwitcher switcher(Mrw::GetDefaultMemoryManager());
        // A dictionary without words has no machine.
        for (const Mrw::CPtr<CMorphologyDictionaryDescription>& d : m_descriptions)
            if (Mrw::CPtr<IMachine> m = morphology->CreateMachine(*d, 0, 2)) machines.push_back(std::move(m));
    }
    for (const SExternalDictionaryHolder& h : m_external) {
        // One such dictionary cancels the whole machine, including those already collected: an
        // alternation lacking it would not accept the prefixes of its words.
        if ((h.dictionary->GetFlags() & 2) != 0) return nullptr;
        machines.emplace_back(new CExternalDictionaryMachine(h.dictionary));
    }
    if (machines.empty()) return nullptr;
    // A lone machine is returned as it is, without an alternation around it.
    if (machines.size() == 1) return machines.front();
    const Mrw::CPtr<Lumen::CAlternationMachine> alternation(new Lumen::CAlternationMachine);
    for (const Mrw::CPtr<IMachine>& m : machines) alternation->AddMachine(m.Get());
    return alternation;
}

// Collects dictionaries language by language, each in its own list order, without removing
// duplicates. External dictionaries are not taken, so a page whose languages have only those makes
// this return false, as does a page without a language list.
bool CMixedDictionaryRequestProcessor::Initialize(const ITextLanguage& pageLanguage, Morphology::IContext* context) {
    m_descriptions.clear();
    const Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> languages = pageLanguage.GetRecognitionLanguages();
    for (int i = 0; languages && i < languages->GetCount(); ++i) {
        const Mrw::CPtr<IRecognitionLanguage> language = languages->GetItem(i);
        if (!language) MRW_INTERNAL_ERROR();
        for (Mrw::CPtr<CMorphologyDictionaryDescription>& d : MorphologyDescriptionsOf(*language, false))
            m_descriptions.push_back(std::move(d));
    }
    m_context = context;
    return !m_descriptions.empty();
}

void CMixedDictionaryRequestProcessor::CheckRequest(const CDictionaryRequest* request, bool secondCheck,
                                                    CDictionaryResults& results) {
    // This processor has no plain check to fall back on, so callers must pass true; its
    // UseFirstCheckForSimpleVariants answers false to match.
    if (request == nullptr || !secondCheck) MRW_INTERNAL_ERROR();
    RunEachDescription(m_descriptions, request, m_context.Get(), 1, true, results);
}
