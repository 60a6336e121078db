// An image base file on any bytes. The first byte picks the record format (even: packed
// header, odd: classic); the rest is the file. Opening and walking every class, entry and image
// either succeeds or raises the system's error (ERR_LU_MB_*, ERR_BAD_ARCHIVE), never more.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "lumen/VidOvide/classifiers/ImageBase.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/engine/MessageIds.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CGraphemeSet::InitAllocator();
    if (!ERR_LU_MB_INVALID_FILE.IsBuilt()) BuildMessageIds();
    g_path = (std::filesystem::temp_directory_path() / ("lumen_image_base_fuzz_" + std::to_string(getpid()))).string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    const CImageBaseFormatSupport& format =
        (data[0] & 1) ? static_cast<const CImageBaseFormatSupport&>(ClassicImageBaseFormat()) : PackedHeaderImageBaseFormat();
    try {
        CImageBase base(Mrw::CUnicodeString::FromUtf8(g_path), CMappedBase::OpenExisting, true, format);
        for (uint32_t c : base.Classes()) (void)base.GetClassName(c);
        for (int32_t i = 0; i < base.EntryCount(); ++i) {
            for (uint32_t r : base.Images(base.GetEntry(i).grapheme)) {
                size_t length = 0;
                const uint8_t* record = base.ImageData(r, length);
                if (!format.DecodeImage(record, length).IsValid()) __builtin_trap();
            }
        }
    } catch (const Mrw::CErrorException&) {
    } catch (const Mrw::CLastErrorException&) {
    }
    std::remove(g_path.c_str());
    return 0;
}
