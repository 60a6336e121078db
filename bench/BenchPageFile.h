// The rendered bench page as a file, for the benchmarks that read pages from their files: a
// Group 4 TIFF at 300 dpi of its own under /tmp, written once and removed at exit.
#pragma once

#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchPage.h"

// The file's path; empty where it cannot be written.
inline const std::string& BenchPageFile() {
    static const std::string path = [] {
        const LumenRender::SRenderResult out = RenderBenchPage();
        Pix* pix = pixCreate(out.bits.width, out.bits.height, 1);
        for (int y = 0; y < out.bits.height; ++y)
            for (int x = 0; x < out.bits.width; ++x)
                if (out.bits.At(x, y)) pixSetPixel(pix, x, y, 1);
        pixSetResolution(pix, 300, 300);
        static char name[] = "/tmp/lumen_bench_page-XXXXXX.tif";
        const int fd = mkstemps(name, 4);
        std::string written;
        if (fd >= 0) {
            close(fd);
            if (pixWrite(name, pix, IFF_TIFF_G4) == 0) written = name;
            std::atexit([] { std::remove(name); });
        }
        pixDestroy(&pix);
        return written;
    }();
    return path;
}
