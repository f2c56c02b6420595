// Parts of the sound library not built yet (the 3D side): each reports once on the debugger
// output that it is not built and gives a neutral answer.
#include "media/sound/soundmanager.h"

#include "framework/debugstream.h"
#include "platform/debug_output.h"

#include <atomic>
#include <string>

namespace {

void ReportOnce(std::atomic<bool>& p_Reported, const char* p_Name) {
    if (p_Reported.exchange(true)) return;
    const std::string line = std::string(p_Name) + ": not built yet\n";
    if (DebugOutputCallback)
        DebugOutputCallback(line.c_str());
    else
        platform::OutputDebugText(line.c_str());
}

} // namespace

// A 3D device opens without a listener until the 3D side exists: its sounds play in 2D.
bool CSoundManager::OpenListener() {
    static std::atomic<bool> reported{false};
    ReportOnce(reported, "CSoundManager::OpenListener");
    return true;
}

void CSoundManager::CloseListener() {}

bool CSoundManager::Open3DBuffer(SMXBuffer*, platform::IDirectSoundBuffer*) {
    static std::atomic<bool> reported{false};
    ReportOnce(reported, "CSoundManager::Open3DBuffer");
    return Fail(SMXERR_3D_INTERFACE, 0);
}

bool CSoundManager::Is3DBuffer(const SMXBuffer&) const {
    return false;
}

void CSoundManager::Release3DBuffer(SMXBuffer*) {}
