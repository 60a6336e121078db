// The host's page road on mutated image files: the file read as the host reads it, its layout,
// then one page through the module (a session, the page driver, the result lines). Pages
// larger than a million pixels are left out, so that each input stays quick. A file the host
// refuses (CHostError) and a page the module refuses (its error with a message id) are
// answers; an internal error, a module that cannot load, a crash or a sanitizer report is a
// fault.
#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/HostError.h"
#include "host/Layout.h"
#include "host/PageImage.h"
#include "host/PageRecognition.h"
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setMsgSeverity(L_SEVERITY_NONE);  // Leptonica's complaints about broken files
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
        settings.linesOnly = (size & 1) != 0;
        settings.chunkBytes = 1 + int(size % 4096);
        RecognizePageImage(page, layout, settings, [](int) { return true; });
    } catch (const CHostError&) {
    } catch (const Mrw::CErrorException& e) {
        // A module that cannot load its companions or create its classes never reached the
        // page: that is a fault of the build, not an answer.
        if (e.Id() == u"ERR_CANT_LOAD_DLL" || e.Id() == u"ERR_UNKNOWN_CLASS") throw;
    }
    return 0;
}
