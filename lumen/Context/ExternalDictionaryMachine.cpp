#include "lumen/Context/ExternalDictionaryMachine.h"

#include <cstdint>
#include <string>

#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

CExternalDictionaryMachine::CExternalDictionaryMachine(Mrw::CPtr<IExternalDictionary> dictionary)
    : m_dictionary(std::move(dictionary)) {
    if (!m_dictionary) MRW_INTERNAL_ERROR();
}

Mrw::CPtr<IMachineState> CExternalDictionaryMachine::CreateState(IMachineState* next) {
    return Mrw::CPtr<IMachineState>(new CExternalDictionaryMachineState(*this, next));
}

void CExternalDictionaryMachine::GetCharacterSets(Mrw::CUnicodeSet sets[MS_Count]) const {
    for (int s = 0; s < MS_Count; ++s) sets[s].Empty();
    sets[MS_Normal] = UnicodeLangInfo::AssignedCharacters;
}

CExternalDictionaryMachineState::CExternalDictionaryMachineState(CExternalDictionaryMachine& owner,
                                                                 IMachineState* next)
    : m_owner(&owner), m_next(next) {}

void CExternalDictionaryMachineState::Step(const char16_t* alternatives, int script,
                                           INondeterministicMachineState& driver) {
    if (alternatives == nullptr) MRW_INTERNAL_ERROR();
    if (script != MS_Normal) return;
    if (m_pool.size() >= UINT32_MAX) MRW_INTERNAL_ERROR();
    const Mrw::CPtr<CExternalDictionaryMachineState> next(new CExternalDictionaryMachineState(*m_owner, m_next.Get()));
    next->m_offsets.reserve(m_offsets.size() + 1);
    next->m_offsets = m_offsets;
    next->m_offsets.push_back(uint32_t(m_pool.size()));
    const std::u16string_view letter(alternatives);
    next->m_pool.reserve(m_pool.size() + letter.size() + 1);
    next->m_pool = m_pool;
    next->m_pool.insert(next->m_pool.end(), letter.begin(), letter.end());
    next->m_pool.push_back(0);
    if (m_owner->Dictionary().CanContinue(*next)) driver.AddState(next.Get());
}

bool CExternalDictionaryMachineState::IsFinal() const { return m_next ? m_next->IsFinal() : true; }

bool CExternalDictionaryMachineState::Merge(IMachineState& other) {
    auto* o = dynamic_cast<CExternalDictionaryMachineState*>(&other);
    if (o == nullptr || o->m_next.Get() != m_next.Get() || o->m_offsets.size() != m_offsets.size()) return false;
    if (m_offsets.empty()) return true;
    // Every letter but the last: the pools agree up to the last letter's offset.
    const uint32_t last = m_offsets.back();
    if (o->m_offsets.back() != last) return false;
    for (uint32_t i = 0; i < last; ++i)
        if (m_pool[i] != o->m_pool[i]) return false;
    for (const char16_t* c = o->m_pool.data() + last; *c != 0; ++c)
        if (std::u16string_view(m_pool.data() + last).find(*c) == std::u16string_view::npos)
            m_pool.insert(m_pool.end() - 1, *c);
    return true;
}

int CExternalDictionaryMachineState::Compare(const IMachineState& other) const {
    const auto* o = dynamic_cast<const CExternalDictionaryMachineState*>(&other);
    if (o == nullptr) MRW_INTERNAL_ERROR();
    const uint64_t a = m_next ? m_next->CreationNumber() : 0;
    const uint64_t b = o->m_next ? o->m_next->CreationNumber() : 0;
    if (a != b) return a < b ? -1 : 1;
    if (m_offsets.size() != o->m_offsets.size()) return int(o->m_offsets.size()) - int(m_offsets.size());
    for (size_t letter = 0; letter < m_offsets.size(); ++letter) {
        const char16_t* x = m_pool.data() + m_offsets[letter];
        const char16_t* y = o->m_pool.data() + o->m_offsets[letter];
        for (;; ++x, ++y) {
            if (*x != *y) return int(uint16_t(*x)) - int(uint16_t(*y));
            if (*x == 0) break;
        }
    }
    return 0;
}

void CExternalDictionaryMachineState::Dump(Mrw::CUnicodeString& out) const {
    std::string line = "\t\t";
    for (uint32_t offset : m_offsets) {
        line += '(';
        for (const char16_t* c = m_pool.data() + offset; *c != 0; ++c) line += std::to_string(unsigned(*c));
        line += ')';
    }
    out += u"\tCExternalDictionaryMachineState\r\n";
    out += Mrw::CUnicodeString::FromAscii(line);
    out += u"\r\n";
}

const char16_t* CExternalDictionaryMachineState::GetLetter(int index) const {
    if (index < 0 || size_t(index) >= m_offsets.size()) {
        Mrw::Trace("External dictionary: letter %d asked of a prefix of %zu letters.\n", index, m_offsets.size());
        return u"";
    }
    return m_pool.data() + m_offsets[size_t(index)];
}
