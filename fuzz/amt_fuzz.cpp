// The language data file on any bytes: the checker opens it or raises the container's or the
// trigrams' error; an opened file weighs a fixed word with an ambiguous letter and checks a
// grapheme sequence, reading only inside the mapping.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/CacheFuzzSetUp.h"
#include "lumen/Context/Trigramms/TrigrammChecker.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/engine/MessageIds.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

std::string g_file;
int16_t g_language = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CacheFuzz::SetUp();
    if (!ERR_LU_MB_INVALID_FILE.IsBuilt()) BuildMessageIds();
    Lumen::BuildStartupConstants();
    g_language = LangInfo::GetLanguageId("English");
    g_file = (std::filesystem::temp_directory_path() / ("amt_fuzz_" + std::to_string(::getpid()) + ".amt")).string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (std::FILE* f = std::fopen(g_file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        __builtin_trap();
    }
    try {
        const Trigramms::CTrigrammChecker checker(Mrw::CUnicodeString::FromUtf8(g_file), g_language);
        // The word "a[bc]ad" before a full stop.
        LineFrag::CContextVariant v;
        char16_t text[] = u"a\0bc\0a\0d\0.";
        const int starts[] = {0, 2, 5, 7, 9};
        v.Length = 5;
        v.Letters = new LineFrag::CContextVariant::SLetter[5];
        v.Characters = new char16_t[sizeof text / sizeof text[0]];
        std::copy(std::begin(text), std::end(text), v.Characters);
        for (int i = 0; i < 5; ++i) v.Letters[i].Text = v.Characters + starts[i];
        v.CoreBegin = 0;
        v.CoreEnd = 4;
        checker.CheckVariant(v, nullptr, true, false);
        const int graphemes[] = {68, 69, 70, 0x4000, 131071};
        checker.CheckGridSequence(5, 0, graphemes);
    } catch (const Mrw::CInternalError&) {
        __builtin_trap();
    } catch (const Mrw::CException&) {
        // The file's refusal, or the system's error on it.
    }
    return 0;
}
