// The cache's pattern editor session: every change the editor makes is recorded, so that a
// cancelled edit leaves the cache as it was.
#include "lumen/LineFrag/Cache.h"

bool CCache::Edit(uintptr_t parentWindow, const Mrw::CUnicodeString& fontFace, int fontSize) {
    const bool wasRecording = SetUndoRecording(true);
    const int32_t step = CurrentStep();
    int result = 0;
    try {
        if (const UserPatternEditor editor = GetUserPatternEditor(); editor != nullptr) {
            result = editor(parentWindow, *this, fontFace, fontSize);
        }
    } catch (...) {
        Rollback(step);
        SetUndoRecording(wasRecording);
        throw;
    }
    if (result != 1) Rollback(step);
    SetUndoRecording(wasRecording);
    return result == 1;
}
