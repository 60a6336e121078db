// The signal handler that removes the host's temporary files.
#include "host/SignalCleanup.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

#include "host/HostError.h"
#include "platform/Marrow/Exception.h"

namespace {

// Written before a slot is armed, so the handler never reads a path being written.
char g_paths[CRemoveOnSignal::MaxFiles][CRemoveOnSignal::MaxPath];
volatile std::sig_atomic_t g_armed[CRemoveOnSignal::MaxFiles] = {};
int g_count = 0;
struct sigaction g_previous[3];
const int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveFilesAndDie(int signal) {
    for (int i = 0; i < CRemoveOnSignal::MaxFiles; ++i)
        if (g_armed[i]) unlink(g_paths[i]);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

CRemoveOnSignal::CRemoveOnSignal(const std::string& path) {
    if (path.size() >= MaxPath) throw CHostError(path + ": the file name is too long");
    for (int i = 0; i < MaxFiles && m_slot < 0; ++i)
        if (!g_armed[i]) m_slot = i;
    MRW_ASSERT(m_slot >= 0);
    std::memcpy(g_paths[m_slot], path.c_str(), path.size() + 1);
    g_armed[m_slot] = 1;
    if (g_count++ == 0) {
        struct sigaction action {};
        action.sa_handler = RemoveFilesAndDie;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

CRemoveOnSignal::~CRemoveOnSignal() {
    g_armed[m_slot] = 0;
    if (--g_count == 0)
        for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}
