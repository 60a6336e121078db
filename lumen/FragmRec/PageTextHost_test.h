// The recognition variants list of the page text's tests, beside the page folder's test host.
// Test code only.
#pragma once

#include <deque>

#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/ObjectFactory.h"

namespace pagetexthost {

// The readings of one character, kept in the order they are inserted.
class CVariantsList : public ICharacterRecognitionVariants {
public:
    Mrw::CArray<CCharacterVariant>& GetVariants() override { return m_variants; }
    int GetCount() const override { return int(entries.size()); }
    const CRecognitionVariantEntry* GetAt(int index) const override { return &entries.at(size_t(index)); }
    void InsertAt(const CRecognitionVariantEntry& e, int index) override {
        if (index < 0 || index > GetCount()) MRW_INTERNAL_ERROR();
        entries.insert(entries.begin() + index, e);
    }
    void RemoveAt(int index) override { entries.erase(entries.begin() + index); }
    std::deque<CRecognitionVariantEntry> entries;

private:
    Mrw::CArray<CCharacterVariant> m_variants;
};

// Registers it as "CharacterRecognitionVariants" once per process.
inline void RegisterVariantsList() {
    static const bool done = [] {
        Mrw::RegisterCreateObjectFunction([] { return Mrw::CPtr<Mrw::IObject>(new CVariantsList); },
                                          typeid(CVariantsList), u"CharacterRecognitionVariants");
        return true;
    }();
    (void)done;
}

}  // namespace pagetexthost
