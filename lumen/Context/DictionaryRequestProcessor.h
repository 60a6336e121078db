// The dictionaries a language model checks its readings against. A processor knows the
// dictionaries of the model's language (or languages) and answers two questions: which words
// of a dictionary request are dictionary words, as dictionary results, and which machine
// accepts the prefixes of dictionary words, so that the path search can be steered by them.
//
// The monolingual processor asks the engine's dictionaries of one recognition language, one at
// a time with its own weight, then the host's external dictionaries; the mixed one asks the
// engine's dictionaries of every language of the page, with the extended check only.
//
// The morphology engine's objects live in the process's default memory manager while results
// are built in the caller's: every check runs the engine under the default manager and builds
// each result under the manager that was current when the check began; the switch is undone on
// every way out, exceptions included.
//
// The morphology holder must be registered while a processor is made or asked (the session
// holds it during recognition). A processor is owned by its model and used on its thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lumen/Context/DictionaryRequest.h"
#include "lumen/Context/MorphologyDictionaryDescription.h"
#include "lumen/public/TextLanguage.h"
#include "modules/Machines.h"
#include "modules/Morphology.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"

using CDictionaryResults = std::vector<CDictionaryResult>;

class CDictionaryRequestProcessor {
public:
    virtual ~CDictionaryRequestProcessor() = default;
    // Whether readings simple for the model go to the plain check even when the extended one
    // is supported.
    virtual bool UseFirstCheckForSimpleVariants() const { return true; }
    // Whether the extended check (compounds) may be asked; false sends every reading to the
    // plain check.
    virtual bool SupportsSecondCheck() const { return true; }
    // Appends (does not clear) the results of every dictionary for request's words;
    // secondCheck asks the extended check. Errors of the engine and of the host's dictionaries
    // propagate.
    virtual void CheckRequest(const CDictionaryRequest* request, bool secondCheck, CDictionaryResults& results) = 0;
    // The machine accepting the prefixes of the processor's dictionary words; null when it has
    // none.
    virtual Mrw::CPtr<IMachine> CreateMachine() = 0;

    // Replaces results with what the engine accepts of request's words in languages (read
    // together), each result weighed by percentage. A null or empty request, no language or a
    // negative percentage is an internal error, and so is a match whose word index lies outside
    // the request. flags (0, 1 or 2) and context (null: none) go to the engine as they are.
    static void CheckWithMorphology(CDictionaryResults& results, const CDictionaryRequest* request,
                                    std::span<Morphology::IContextLanguage* const> languages,
                                    Morphology::IContext* context, int flags, bool secondCheck, int32_t percentage);
    // The same check under the name the models' callers use: results, request, the languages,
    // the context, flags, the check asked and the weight.
    static void RunRequest(CDictionaryResults& results, const CDictionaryRequest* request,
                           std::span<Morphology::IContextLanguage* const> languages, Morphology::IContext* context,
                           int flags, bool secondCheck, int32_t percentage) {
        CheckWithMorphology(results, request, languages, context, flags, secondCheck, percentage);
    }
    // Replaces results with the words dictionary accepts of request, weighed by percentage. A
    // null or empty request, a null dictionary or a negative percentage is an internal error.
    // The host's answers are checked: a word index outside the request, or a spelling that does
    // not have exactly its word's letter count, is logged and dropped.
    static void CheckWithExternalDictionary(CDictionaryResults& results, int32_t percentage,
                                            const CDictionaryRequest* request, IExternalDictionary* dictionary);
};

// One external dictionary of a language with its weight, a percentage.
struct SExternalDictionaryHolder {
    Mrw::CPtr<IExternalDictionary> dictionary;
    int32_t weight = 0;
};
// Grows by the larger of half its capacity and 8.
using CExternalDictionaryHolders = Mrw::CArray<SExternalDictionaryHolder>;

class CMonolingualDictionaryRequestProcessor final : public CDictionaryRequestProcessor {
public:
    // Takes language's standard and user dictionaries (with its passover characters, kind 3)
    // and its external ones, in list order; expression dictionaries are not this processor's.
    // context may be null; flag makes every check ask with flags 2 instead of 0. False when
    // the language has no dictionary of these kinds: the processor is then to be discarded.
    // Errors of the engine (a user file that cannot be read) propagate.
    bool Initialize(const IRecognitionLanguage& language, Morphology::IContext* context, bool flag);

    // False when some external dictionary takes part only in plain checks (its flag 1).
    bool SupportsSecondCheck() const override;
    // Every engine dictionary alone with its weight, in order, then every external one.
    void CheckRequest(const CDictionaryRequest* request, bool secondCheck, CDictionaryResults& results) override;
    // One engine machine a dictionary, then one external machine an external dictionary, as
    // one alternation when more than one; null when there is none, or when some external
    // dictionary offers no prefix machine (its flag 2).
    Mrw::CPtr<IMachine> CreateMachine() override;

    int GetDescriptionCount() const noexcept { return int(m_descriptions.size()); }
    int GetExternalCount() const noexcept { return m_external.GetSize(); }

private:
    std::vector<Mrw::CPtr<CMorphologyDictionaryDescription>> m_descriptions;
    CExternalDictionaryHolders m_external;
    Mrw::CPtr<Morphology::IContext> m_context;
    bool m_flag = false;
};

class CMixedDictionaryRequestProcessor final : public CDictionaryRequestProcessor {
public:
    // Takes the standard and user dictionaries of every language of pageLanguage, in order.
    // False when there is none. context may be null.
    bool Initialize(const ITextLanguage& pageLanguage, Morphology::IContext* context);

    bool UseFirstCheckForSimpleVariants() const override { return false; }
    // The extended check only (a plain one is an internal error), every dictionary alone with
    // its weight and flags 1.
    void CheckRequest(const CDictionaryRequest* request, bool secondCheck, CDictionaryResults& results) override;
    // None.
    Mrw::CPtr<IMachine> CreateMachine() override { return nullptr; }

    int GetDescriptionCount() const noexcept { return int(m_descriptions.size()); }

private:
    std::vector<Mrw::CPtr<CMorphologyDictionaryDescription>> m_descriptions;
    Mrw::CPtr<Morphology::IContext> m_context;
};

// The standard (kind 1) and user (kind 2) dictionaries of language, or its standard ones only,
// as the engine is given them, with the language's passover characters and name.
std::vector<Mrw::CPtr<CMorphologyDictionaryDescription>> MorphologyDescriptionsOf(const IRecognitionLanguage& language,
                                                                                  bool standardOnly);
