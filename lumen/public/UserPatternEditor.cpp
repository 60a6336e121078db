// The installed pattern editor.
#include "lumen/public/UserPattern.h"

#include <atomic>

namespace {

std::atomic<UserPatternEditor> g_editor{nullptr};

}  // namespace

void SetUserPatternEditor(UserPatternEditor editor) noexcept { g_editor.store(editor); }

UserPatternEditor GetUserPatternEditor() noexcept { return g_editor.load(); }
