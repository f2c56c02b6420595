// The DirectSound stand-in's position notifications: the table a buffer keeps and the events the
// mixer sets as the play cursor reaches each offset. The mixer only sets events: whatever waits
// for them runs on its own thread.
#include "platform/dsound.h"

#include "platform/dsound_mixer.h"

#include <algorithm>

namespace platform {

void SignalReachedPositions(SoundBufferState& p_State, std::uint32_t p_FromFrame, std::uint64_t p_Fixed,
                            bool p_StoppedAtEnd) {
    const std::uint64_t bytes = p_State.bytes;
    const std::uint64_t align = p_State.format.nBlockAlign;
    // Cursors in bytes, the end unwrapped: an offset o is reached when from < o + k x bytes <= to.
    const std::uint64_t from = p_FromFrame * align;
    const std::uint64_t to = p_StoppedAtEnd ? bytes : from + (p_Fixed >> 32) * align;
    if (to <= from) return;
    const auto& positions = p_State.positions;
    // The first offset past the cursor, then on in the order the cursor meets them.
    const auto first = std::upper_bound(positions.begin(), positions.end(), from,
                                        [](std::uint64_t p_From, const DSBPOSITIONNOTIFY& p_Position) {
                                            return p_From < p_Position.dwOffset;
                                        });
    const std::size_t count = positions.size();
    const std::size_t start = static_cast<std::size_t>(first - positions.begin());
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t i = (start + n) % count;
        std::uint64_t at = positions[i].dwOffset;
        if (i < start) {
            // Met after the wrap, which a buffer that stopped at its end does not make.
            if (p_StoppedAtEnd) break;
            at += bytes;
        }
        if (at > to) break;
        positions[i].hEventNotify->Set();
    }
}

void SignalStartPositions(SoundBufferState& p_State) {
    const std::uint64_t cursor = (p_State.position >> 32) * p_State.format.nBlockAlign;
    for (const DSBPOSITIONNOTIFY& position : p_State.positions)
        if (position.dwOffset == cursor) position.hEventNotify->Set();
}

HRESULT IDirectSoundBuffer::GetNotify(IDirectSoundNotify** p_Out) {
    if (!p_Out) return DSERR_INVALIDPARAM;
    *p_Out = nullptr;
    if (m_State->primary || !(m_State->flags & DSBCAPS_CTRLPOSITIONNOTIFY)) return DSERR_NOINTERFACE;
    if (HRESULT hr = InjectedFailure(DSCall::GetNotify); hr != DS_OK) return hr;
    *p_Out = new IDirectSoundNotify(this);
    return DS_OK;
}

IDirectSoundNotify::IDirectSoundNotify(IDirectSoundBuffer* p_Buffer) : m_Buffer(p_Buffer) {
    m_Buffer->AddRef();
}

IDirectSoundNotify::~IDirectSoundNotify() {
    m_Buffer->Release();
}

HRESULT IDirectSoundNotify::SetNotificationPositions(std::uint32_t p_Count,
                                                     const DSBPOSITIONNOTIFY* p_Positions) {
    if (p_Count > 0 && !p_Positions) return DSERR_INVALIDPARAM;
    SoundBufferState& state = m_Buffer->State();
    for (std::uint32_t i = 0; i < p_Count; ++i)
        if (p_Positions[i].dwOffset >= state.bytes || !p_Positions[i].hEventNotify) return DSERR_INVALIDPARAM;
    if (HRESULT hr = InjectedFailure(DSCall::SetNotificationPositions); hr != DS_OK) return hr;
    std::vector<DSBPOSITIONNOTIFY> positions(p_Positions, p_Positions + p_Count);
    std::stable_sort(
        positions.begin(), positions.end(),
        [](const DSBPOSITIONNOTIFY& a, const DSBPOSITIONNOTIFY& b) { return a.dwOffset < b.dwOffset; });
    std::lock_guard lock(MixerMutex());
    if (state.playing) return DSERR_INVALIDCALL;
    state.positions.swap(positions);
    return DS_OK;
}

} // namespace platform
