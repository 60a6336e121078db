// A user dictionary of any bytes: the engine reads it or raises ERR_BAD_ARCHIVE naming the
// file, and a dictionary it reads holds each of its lines as a word.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "modules/Morphology/Engine.h"
#include "platform/Marrow/Exception.h"

namespace {

class CFound : public Morphology::ICheckContextPatternCallback {
public:
    void OnMatch(const Morphology::CMatch&) override { ++count; }
    int count = 0;
};

class CLanguage : public Morphology::IContextLanguage {
public:
    explicit CLanguage(Morphology::IDictionary* d) : m_d(d) {}
    Morphology::IDictionary* GetDictionary() const override { return m_d.Get(); }
    const Mrw::CUnicodeSet* GetPassoverCharacters() const override { return nullptr; }
    Mrw::CUnicodeString GetName() const override { return u"fuzz"; }
    void* GetReserved() const override { return nullptr; }

private:
    Mrw::CPtr<Morphology::IDictionary> m_d;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char path[] = "/tmp/user_dictionary_fuzz_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) abort();
    if (write(fd, data, size) != ssize_t(size)) abort();
    close(fd);
    const Mrw::CUnicodeString name = Mrw::CUnicodeString::FromUtf8(path);
    Morphology::CEngine engine("/nonexistent");
    Mrw::CPtr<Morphology::IUserDictionary> user;
    try {
        user = engine.OpenUserDictionary(name);
    } catch (const Mrw::CErrorException& e) {
        unlink(path);
        if (e.Id() != Mrw::CUnicodeString(u"ERR_BAD_ARCHIVE") || e.Param(0) != name) abort();
        return 0;
    }
    unlink(path);
    // The first line, if it is a word, is found again.
    std::string first(reinterpret_cast<const char*>(data), size);
    first = first.substr(0, first.find('\n'));
    if (!first.empty() && first.back() == '\r') first.pop_back();
    const std::u16string word(Mrw::CUnicodeString::FromUtf8(first).View());
    if (word.empty() || word.size() > 64) return 0;
    std::vector<std::u16string> letters;
    std::vector<const char16_t*> pointers;
    for (char16_t c : word) letters.emplace_back(1, c);
    for (const auto& l : letters) pointers.push_back(l.c_str());
    const Morphology::CComplexLetterWord w{int32_t(pointers.size()), pointers.data()};
    Mrw::CPtr<CLanguage> language(new CLanguage(user.Get()));
    Morphology::CQuery q;
    q.languages.Add(language.Get());
    q.wordCount = 1;
    q.words = &w;
    CFound found;
    engine.CreateMorphology()->CheckContextPattern(q, found);
    if (found.count == 0) abort();
    return 0;
}
