// The dictionaries of a model that reads two languages at once: every standard dictionary of
// the first language asked together with every standard dictionary of the second, the pair
// weighed by the smaller of their weights. Such a model has no dictionary machine.
//
// As every processor, owned by its model and used on its thread, with the morphology holder
// registered.
#pragma once

#include "lumen/Context/DictionaryRequestProcessor.h"

class CBilingualDictionaryRequestProcessor final : public CDictionaryRequestProcessor {
public:
    // The standard dictionaries of both languages (user, expression and external ones are
    // skipped); context (may be null) is asked with every check, flag makes the checks ask with
    // flags 2 instead of 0. False unless both languages have a standard dictionary.
    bool Init(const IRecognitionLanguage& first, const IRecognitionLanguage& second, Morphology::IContext* context,
              bool flag);

    // For every pair (first-language dictionary outermost, in order), appends what the pair
    // accepts; a null request is an internal error.
    void CheckRequest(const CDictionaryRequest* request, bool secondCheck, CDictionaryResults& results) override;
    Mrw::CPtr<IMachine> CreateMachine() override { return nullptr; }

private:
    std::vector<Mrw::CPtr<CMorphologyDictionaryDescription>> m_first;
    std::vector<Mrw::CPtr<CMorphologyDictionaryDescription>> m_second;
    Mrw::CPtr<Morphology::IContext> m_context;
    bool m_flag = false;
};
