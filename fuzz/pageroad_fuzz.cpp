// The host's page road on mutated image files: the file read as the host reads it, its layout,
// then one page through the module (a session, the page driver, the result lines). The lowest
// bit of the input's last byte chooses lines-only mode (1) or recognition (0): image files
// end in bytes their readers pass over (a TIFF's last directory, a PNG's closing chunk, or one
// byte added), so both modes are reached from the same pictures. Recognition reaches words
// when the module finds pattern files (tools/fuzz.sh trains the small set and points the
// fuzz build's module at it; the replay test runs with a module folder of its own that
// fuzz/pageroad_module.sh makes). Pages larger than a million pixels are left out, so that each
// input stays quick. A file the host refuses (CHostError) and a page the module refuses (its
// error with a message id) are answers; an internal error, a module that cannot load, a crash
// or a sanitizer report is a fault.
//
// With LUMEN_PAGEROAD_WORDS set, the process says at its end on standard error how many of
// the inputs it recognized gave a character some classifier named ("pageroad: N of M
// recognized inputs gave words"), so that a run can tell whether the patterns were found.
#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/HostError.h"
#include "host/Layout.h"
#include "host/PageImage.h"
#include "host/PageRecognition.h"
#include "host/PageText.h"
#include "platform/Marrow/Exception.h"

namespace {

// The file the host reads, one per process, rewritten for every input.
const std::string& ScratchFile() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/lumen-pageroad-" + std::to_string(getpid());
    }();
    return path;
}

struct CScratchRemover {
    ~CScratchRemover() { std::remove(ScratchFile().c_str()); }
} g_remover;

// Inputs recognized, and those of them that gave a character other than the placeholder.
struct CWordCount {
    int recognized = 0;
    int withWords = 0;
    ~CWordCount() {
        if (std::getenv("LUMEN_PAGEROAD_WORDS"))
            std::fprintf(stderr, "pageroad: %d of %d recognized inputs gave words\n", withWords, recognized);
    }
} g_words;

constexpr char16_t kPlaceholder = u'\uE000';

bool HasWords(const SPageText& text) {
    for (const STextBlock& block : text.blocks)
        for (const STextLine& line : block.lines)
            for (const STextWord& word : line.words)
                for (const char16_t c : word.text)
                    if (c != kPlaceholder && c != u' ') return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setMsgSeverity(L_SEVERITY_NONE);  // Leptonica's complaints about broken files
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    l_int32 format, w, h, bps, spp, cmap;
    if (pixReadHeaderMem(data, size, &format, &w, &h, &bps, &spp, &cmap) != 0) return 0;
    if (w < 1 || h < 1 || int64_t(w) * h > (1 << 20)) return 0;
    if (FILE* f = std::fopen(ScratchFile().c_str(), "wb")) {
        const bool written = std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) != 0 || !written) return 0;
    } else {
        return 0;
    }
    try {
        const CPageImage page = CPageImage::Load(ScratchFile(), 0);
        const SPageLayout layout = FindLayout(page.Bits(), page.Resolution());
        SRecognitionSettings settings;
        settings.linesOnly = (data[size - 1] & 1) != 0;
        settings.chunkBytes = 1 + int(size % 4096);
        if (!settings.linesOnly) ++g_words.recognized;
        const SRecognitionResult result = RecognizePageImage(page, layout, settings, [](int) { return true; });
        if (!settings.linesOnly && HasWords(result.text)) ++g_words.withWords;
    } catch (const CHostError&) {
    } catch (const Mrw::CErrorException& e) {
        // A module that cannot load its companions or create its classes never reached the
        // page: that is a fault of the build, not an answer.
        if (e.Id() == u"ERR_CANT_LOAD_DLL" || e.Id() == u"ERR_UNKNOWN_CLASS") throw;
    }
    return 0;
}
