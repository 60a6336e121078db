// The dictionary file reader on any bytes: it accepts the file or raises ERR_BAD_ARCHIVE or
// ERR_BAD_ARCHIVE_VERSION, and an accepted automaton can be walked from every state without
// leaving its tables (a bounded depth-first walk and lookups of the input's own words).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "modules/Morphology/Automaton.h"
#include "platform/Marrow/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Morphology::CDictionaryAutomaton automaton;
    try {
        automaton.Parse(std::vector<uint8_t>(data, data + size), u"fuzz.ldic");
    } catch (const Mrw::CErrorException& e) {
        if (e.Id() != Mrw::CUnicodeString(u"ERR_BAD_ARCHIVE") &&
            e.Id() != Mrw::CUnicodeString(u"ERR_BAD_ARCHIVE_VERSION"))
            abort();
        return 0;
    }
    // Every path is shorter than the state count, as targets lie below their sources.
    std::vector<std::pair<int32_t, int32_t>> stack{{automaton.Root(), 0}};
    size_t visits = 0;
    while (!stack.empty() && visits < 100000) {
        auto [state, depth] = stack.back();
        stack.pop_back();
        ++visits;
        if (depth > automaton.StateCount()) abort();
        (void)automaton.IsFinal(state);
        for (int32_t i = 0; i < automaton.OutDegree(state); ++i) {
            const int32_t target = automaton.EdgeTarget(state, i);
            if (target < 0 || target >= state) abort();
            if (automaton.Step(state, automaton.EdgeChar(state, i)) != target) abort();
            stack.emplace_back(target, depth + 1);
        }
    }
    std::u16string word;
    for (size_t i = 0; i + 1 < size && word.size() < 64; i += 2) word += char16_t(data[i] | data[i + 1] << 8);
    for (size_t n = 0; n <= word.size(); ++n) (void)automaton.Find(std::u16string_view(word).substr(0, n));
    return 0;
}
