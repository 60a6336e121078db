#include "lumen/Context/BilingualRequestProcessor.h"

#include <algorithm>

#include "platform/Marrow/Exception.h"

bool CBilingualDictionaryRequestProcessor::Init(const IRecognitionLanguage& first, const IRecognitionLanguage& second,
                                                Morphology::IContext* context, bool flag) {
    m_first = MorphologyDescriptionsOf(first, true);
    m_second = MorphologyDescriptionsOf(second, true);
    m_context = context;
    m_flag = flag;
    return !m_first.empty() && !m_second.empty();
}

void CBilingualDictionaryRequestProcessor::CheckRequest(const CDictionaryRequest* request, bool secondCheck,
                                                        CDictionaryResults& results) {
    if (request == nullptr) MRW_INTERNAL_ERROR();
    CDictionaryResults local;
    for (const Mrw::CPtr<CMorphologyDictionaryDescription>& a : m_first)
        for (const Mrw::CPtr<CMorphologyDictionaryDescription>& b : m_second) {
            if (!a || !b) MRW_INTERNAL_ERROR();
            Morphology::IContextLanguage* const pair[2] = {a.Get(), b.Get()};
            RunRequest(local, request, pair, m_context.Get(), m_flag ? 2 : 0, secondCheck,
                       std::min(a->GetWeight(), b->GetWeight()));
            for (CDictionaryResult& r : local) results.push_back(std::move(r));
        }
}
