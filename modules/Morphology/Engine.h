// The morphology engine over dictionary automaton files: its languages (one file each, found in
// the dictionary folder), user dictionaries (UTF-8 word lists), context words, and the check of
// words whose letters have several alternatives, by walking the automaton over only those
// edges whose character is one of a letter's alternatives, never by listing readings.
//
// An engine is used on one thread at a time; the files it loads are shared read-only.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "modules/Morphology.h"
#include "modules/Morphology/Automaton.h"

namespace Morphology {

// The automaton of a dictionary, as the walk sees it.
class CAutomatonDictionary : public virtual IDictionary {
public:
    virtual const CDictionaryAutomaton& Automaton() const = 0;
};

class CEngine : public IEngine {
public:
    // folder: where the .ldic files are; a language without a file there has no support.
    explicit CEngine(std::string folder);

    Mrw::CPtr<ILanguage> GetLanguage(int16_t language) override;
    // Reads a UTF-8 word list, one word a line. Invalid UTF-8, a NUL, a line longer than
    // kMaxUserWordBytes or a file that is not regular raise ERR_BAD_ARCHIVE or
    // ERR_CANT_OPEN_FILE naming the file.
    Mrw::CPtr<IUserDictionary> OpenUserDictionary(const Mrw::CUnicodeString& fileName) override;
    Mrw::CPtr<IMorphology> CreateMorphology() override;
    int16_t GetDictionaryLanguage(int16_t language) override;
    int GetLanguageSupport(int16_t language) override;

    // The folder of the "Lumen\Morphology" value "DictionaryFolder", by default "lang" beside
    // the companion.
    static std::string ConfiguredFolder();

private:
    struct CFile {
        std::string path;
        std::string stem;
        uint8_t source = 0;
        std::vector<int16_t> served;
    };
    void Scan();

    std::string m_folder;
    bool m_scanned = false;
    std::map<int16_t, CFile> m_files;  // by the language of the file's header
    std::map<int16_t, Mrw::CPtr<ILanguage>> m_languages;
};

constexpr size_t kMaxUserWordBytes = 1024;
constexpr size_t kMaxUserDictionaryBytes = size_t(64) << 20;

}  // namespace Morphology
