// The entries of the program processing log.
#include "lumen/VidOvide/results/ProgramProcessingLog.h"

CProgramProcessingLogEntry::CProgramProcessingLogEntry(const Mrw::CUnicodeString& text_,
                                                       int32_t line_, int32_t depth_,
                                                       int32_t kind_)
    : text(text_), line(line_), depth(depth_), kind(kind_) {
    MRW_ASSERT(depth >= 1);
}

CProgramProcessingLogEntry::~CProgramProcessingLogEntry() = default;
