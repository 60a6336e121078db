// A host dictionary whose every answer comes from the input: the words it reports (any index,
// text and weight), the letters it reads of the words it is asked (any index) and its answers
// to prefixes. A request of readings made from the input is checked against it, and a machine
// over it walks letters of the input. The results must be spellings of the request's readings,
// and no read may leave the words or the states.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lumen/Context/DictionaryRequestProcessor.h"
#include "lumen/Context/ExternalDictionaryMachine.h"
#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/LineFrag/LetterReading_test.h"
#include "lumen/page/TestHost.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int16_t Short() { return int16_t(Byte() | Byte() << 8); }
    // A character from a small alphabet most of the time, so that answers agree with readings.
    char16_t Character() {
        const uint8_t b = Byte();
        return b < 0xF0 ? char16_t(u'a' + b % 4) : char16_t(Short());
    }
    bool Empty() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

class CScriptedDictionary final : public IExternalDictionary {
public:
    explicit CScriptedDictionary(CInput& input) : m_in(input), m_flags(input.Byte() & 3) {}
    uint32_t GetFlags() const override { return m_flags; }
    void CheckWords(const IRecognizerCollection<IFuzzyString>& request, IExternalDictionaryCallback& callback) override {
        const int answers = m_in.Byte() % 8;
        for (int a = 0; a < answers; ++a) {
            // Letters read at any index, of a word the collection holds.
            if (request.GetCount() > 0) {
                const Mrw::CPtr<IFuzzyString> word = request.GetItem(m_in.Byte() % request.GetCount());
                Touch(word->GetLetter(int(int8_t(m_in.Byte()))));
            }
            const int index = int8_t(m_in.Byte());
            const int weight = int(m_in.Short()) * 1000;
            std::u16string text(m_in.Byte() % 10, u'\0');
            for (char16_t& c : text) c = m_in.Character();
            callback.OnWordFound(Mrw::CUnicodeString(std::u16string_view(text)), weight, index);
        }
    }
    bool CanContinue(const IFuzzyString& prefix) override {
        Touch(prefix.GetLetter(int(int8_t(m_in.Byte()))));
        for (int i = 0; i < prefix.GetLength(); ++i) Touch(prefix.GetLetter(i));
        return (m_in.Byte() & 3) != 0;
    }

private:
    // Reads a letter to its end, so that a bad pointer shows.
    void Touch(const char16_t* letter) {
        if (letter == nullptr) abort();
        for (const char16_t* c = letter; *c != 0; ++c) m_sum += *c;
    }
    CInput& m_in;
    uint32_t m_flags;
    uint32_t m_sum = 0;
};

// A driver that keeps the first state handed to it.
class CFirst final : public INondeterministicMachineState {
public:
    void Init(IMachineState*) override {}
    Mrw::CPtr<INondeterministicMachineState> Step(const char16_t*, int) override { return nullptr; }
    bool IsAccepting() const override { return false; }
    void Merge(const INondeterministicMachineState&) override {}
    int Compare(const INondeterministicMachineState&) const override { return 0; }
    void AddState(IMachineState* s) override {
        if (!first) first = s;
    }
    int GetStateCount() const override { return first ? 1 : 0; }
    Mrw::CPtr<IMachineState> first;
};

char16_t NewLine() {
    static const char16_t newLine = UnicodeLangInfo::GetCharacter("NewLine");
    return newLine;
}

LineFrag::CContextVariant Reading(CInput& in) {
    const int count = 1 + in.Byte() % 6;
    std::vector<std::u16string> letters;
    letters.resize(size_t(count));
    for (std::u16string& l : letters) {
        l.resize(1 + in.Byte() % 3);
        for (char16_t& c : l) c = in.Character();
        // No empty alternatives and no line ends: a word keeps at least one letter.
        if (l.find(u'\0') != std::u16string::npos || l.find(NewLine()) != std::u16string::npos) l = u"a";
    }
    return readingtest::LetterReading(letters);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CInput in(data, size);
    const Mrw::CPtr<CScriptedDictionary> dictionary(new CScriptedDictionary(in));
    std::vector<LineFrag::CContextVariant> readings;
    const int words = 1 + in.Byte() % 4;
    readings.reserve(size_t(words));
    CDictionaryRequest request;
    for (int i = 0; i < words; ++i) request.AddWord(readings.emplace_back(Reading(in)));

    const Mrw::CPtr<testhost::CExternalDictionaryDescription> description(new testhost::CExternalDictionaryDescription);
    description->dictionary = dictionary;
    description->weight = in.Byte();
    const Mrw::CPtr<testhost::CRecognitionLanguage> language(new testhost::CRecognitionLanguage);
    language->dictionaries->items.emplace_back(description.Get());
    CMonolingualDictionaryRequestProcessor processor;
    if (!processor.Initialize(*language, nullptr, false)) abort();
    CDictionaryResults results;
    processor.CheckRequest(&request, processor.SupportsSecondCheck(), results);
    for (const CDictionaryResult& r : results) {
        const LineFrag::CContextVariant* v = r.variant;
        bool ours = false;
        for (const auto& reading : readings) ours = ours || v == &reading;
        if (!ours || r.text.Length() != v->CoreEnd - v->CoreBegin) abort();
    }

    const Mrw::CPtr<IMachine> machine = processor.CreateMachine();
    if (!machine) return 0;
    Mrw::CPtr<IMachineState> state = machine->CreateState(nullptr);
    const auto letter = [&in]() {
        std::u16string l(1 + in.Byte() % 3, u'a');
        for (char16_t& c : l) c = in.Character();
        l.resize(std::u16string_view(l.c_str()).size());
        return l;
    };
    while (!in.Empty()) {
        // Two steps from one state; when both lead on, the first absorbs the second.
        const std::u16string a = letter(), b = letter();
        CFirst first, second;
        state->Step(a.c_str(), in.Byte() % 8 == 0 ? 1 + in.Byte() % 2 : MS_Normal, first);
        state->Step(b.c_str(), MS_Normal, second);
        if (first.first && second.first) {
            if (first.first->Compare(*first.first) != 0 || !first.first->Merge(*second.first)) abort();
            const auto* merged = dynamic_cast<const IFuzzyString*>(first.first.Get());
            if (merged == nullptr) abort();
            const std::u16string_view last(merged->GetLetter(merged->GetLength() - 1));
            for (char16_t c : b)
                if (last.find(c) == std::u16string_view::npos) abort();
        }
        if (first.first) {
            Mrw::CUnicodeString dump;
            first.first->Dump(dump);
            state = first.first;
        } else if (second.first) {
            state = second.first;
        }
    }
    return 0;
}
