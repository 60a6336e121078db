// The trigram manager: the process's one owner of the trigram checkers, one a language. It
// names each language's data file (beside the engine's dictionary, extension ".amt"), tells
// whether the file is up to date, compiles it at set-up, and hands out checkers during
// recognition, when it never compiles.
//
// Thread safety: every operation takes the manager's lock, so set-up may run on another host
// thread than a recognition. A checker lives until Clear, which the module's termination runs.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "lumen/Context/Trigramms/TrigrammChecker.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

class IDictionaryDescription;

namespace Trigramms {

class CTrigrammManager {
public:
    static CTrigrammManager& Instance();

    // The checker of a recognition language: none when it has passover characters, or when
    // its standard dictionaries are not exactly one.
    const CTrigrammChecker* GetChecker(const Mrw::CUnicodeSet* passover,
                                       std::span<const IDictionaryDescription* const> dictionaries);
    // The checker of the language that serves id, opened on first request. A missing or
    // damaged file gives none and one warning (until Clear): recognition goes on without
    // trigrams.
    const CTrigrammChecker* GetCheckerForLanguage(int16_t id);
    // The file of the language serving id, which becomes that language's identifier; empty
    // when the language has no dictionary file. An invalid id is an internal error.
    static Mrw::CUnicodeString GetFileName(int16_t& id);
    static bool NeedsCompiling(const Mrw::CUnicodeString& fileName, int16_t id);
    // Compiles the file of the language serving id when it is missing or out of date. Errors
    // of the compiler and the file system pass on; an older file stays whole.
    void CompileIfNeeded(int16_t id);
    // Compiles and loads every language the engine supports; the first failure ends the call
    // (the languages before it stay done) and passes on.
    void CompileAll();
    void Clear();

private:
    const CTrigrammChecker* Find(int16_t id) const;
    const CTrigrammChecker* Open(const Mrw::CUnicodeString& fileName, int16_t id);

    std::recursive_mutex m_lock;
    std::vector<std::unique_ptr<CTrigrammChecker>> m_checkers;
    std::vector<int16_t> m_warned;
};

}  // namespace Trigramms
