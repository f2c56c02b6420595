/*
 * Plays waveOut buffers through the program's mixer. Each open device registers itself as a
 * MixSource, and Mix reads 16-bit PCM from the queued WAVEHDR buffers into the mixer's interleaved
 * float accumulator, stepping at the device's rate scaled by its playback rate. Buffers that end
 * are moved, under the mixer's lock, to a per-device done list. A notifier thread per device turns
 * each of them into a WOM_DONE callback outside both locks. Test failures armed through
 * FailWaveOutCall are consulted by open, prepare and write after their argument checks, and a
 * count tracks the open devices.
 */
#include "platform/wave_out.h"

#include "platform/dsound_mixer.h"
#include "platform/fault_injection.h"
#include "platform/wave_out_testing.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Process-wide state: the failures armed by tests and the count of open devices, the count guarded
// by mutex.
struct StandIn {
    std::mutex mutex; // live
    FaultTable<WaveCall, MMRESULT, MMSYSERR_NOERROR> failures;
    int live = 0;
};

// Allocated once and never deleted, so it can still be used while static objects are being
// destroyed at exit.
StandIn& Global() {
    static StandIn* const standIn = new StandIn;
    return *standIn;
}

MMRESULT Injected(WaveCall p_Call) {
    return Global().failures.Next(p_Call);
}

} // namespace

// An HWAVEOUT is a pointer to one of these, made by waveOutOpen and deleted by waveOutClose.
class WaveOutDevice final : public MixSource {
public:
    WaveOutDevice(const WAVEFORMATEX& p_Format, WaveOutProc p_Callback, std::uintptr_t p_Instance)
        : m_Format(p_Format), m_Callback(p_Callback), m_Instance(p_Instance) {
        m_Notifier = std::thread([this] { Notify(); });
        std::lock_guard lock(MixerMutex());
        RegisterMixSource(this);
    }

    // Unregistering first means no Mix can add to m_Done after the quit flag is set. Notify still
    // delivers every entry already listed before it returns.
    ~WaveOutDevice() {
        {
            std::lock_guard lock(MixerMutex());
            UnregisterMixSource(this);
        }
        {
            std::lock_guard lock(m_DoneMutex);
            m_Quit = true;
        }
        m_DoneSignal.notify_all();
        m_Notifier.join();
    }

    // Mixer's lock held.
    void Mix(std::span<float> p_Accumulator) override {
        const std::uint32_t align = m_Format.nBlockAlign;
        const bool stereo = m_Format.nChannels == 2;
        // Frames of the device per output frame, 32.32: its rate scaled by the playback rate.
        __extension__ using Wide = unsigned __int128;
        // The 128-bit product keeps the sample rate times the 16.16 playback rate, shifted by 16,
        // from overflowing. Example: a device at kMixRate with rate 0x10000 steps 1<<32, one
        // device frame per output frame; at half kMixRate it steps 0x80000000.
        const auto step =
            static_cast<std::uint64_t>((Wide{m_Format.nSamplesPerSec} * m_Rate << 16) / kMixRate);
        // The low 16 bits are the left volume and the high 16 the right; the default 0xFFFFFFFF
        // plays both at 1.0.
        const float left = static_cast<float>(m_Volume & 0xFFFF) / 65535.0f;
        const float right = static_cast<float>(m_Volume >> 16) / 65535.0f;
        bool finished = false;
        // Two floats per output frame. The loop stops when the accumulator is full or the queue
        // runs dry, and the rest is left as it was.
        for (std::size_t i = 0; i + 1 < p_Accumulator.size() && !m_Queue.empty();) {
            WAVEHDR* header = m_Queue.front();
            const std::uint64_t frames = header->dwBufferLength / align;
            const std::uint64_t index = m_Position >> 32;
            // The position past a buffer's end carries into the next one: with 100 frames and
            // position 101.5, play resumes at frame 1.5 of the next buffer.
            if (index >= frames) {
                m_Queue.pop_front();
                m_Position -= frames << 32;
                Finish(header);
                finished = true;
                continue;
            }
            std::int16_t sample[2] = {0, 0};
            // Copies one frame, 2 or 4 bytes, which matches the nBlockAlign that waveOutOpen
            // demands.
            std::memcpy(sample, header->lpData + index * align, stereo ? 4 : 2);
            p_Accumulator[i] += static_cast<float>(sample[0]) * left;
            p_Accumulator[i + 1] += static_cast<float>(stereo ? sample[1] : sample[0]) * right;
            m_Position += step;
            i += 2;
        }
        // A buffer whose last frame has just played is done now, not at the next mix.
        while (!m_Queue.empty() && (m_Position >> 32) >= m_Queue.front()->dwBufferLength / align) {
            m_Position -= static_cast<std::uint64_t>(m_Queue.front()->dwBufferLength / align) << 32;
            Finish(m_Queue.front());
            m_Queue.pop_front();
            finished = true;
        }
        // With nothing queued, the fraction is dropped so that the next buffer starts at its first
        // frame.
        if (m_Queue.empty()) m_Position = 0;
        if (finished) m_DoneSignal.notify_all();
    }

    // Mixer's lock held.
    bool Pending() const override { return !m_Queue.empty(); }

    // The flags change and the entry is queued under the same lock Mix holds, so Mix never sees a
    // queued buffer without WHDR_INQUEUE.
    MMRESULT Write(WAVEHDR* p_Header) {
        std::lock_guard lock(MixerMutex());
        CatchUpSoundOutputLocked();
        WakeSoundOutputLocked();
        p_Header->dwFlags = (p_Header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        m_Queue.push_back(p_Header);
        return MMSYSERR_NOERROR;
    }

    // Every queued buffer is finished in queue order, so each one still gets its WOM_DONE. The
    // wait gives up after five seconds if delivery has not ended.
    void Reset() {
        {
            std::lock_guard lock(MixerMutex());
            CatchUpSoundOutputLocked();
            while (!m_Queue.empty()) {
                Finish(m_Queue.front());
                m_Queue.pop_front();
            }
            m_Position = 0;
        }
        m_DoneSignal.notify_all();
        // Returns once every WOM_DONE has been delivered, so that none is outstanding after it.
        std::unique_lock lock(m_DoneMutex);
        m_Delivered.wait_for(lock, std::chrono::seconds(5), [this] { return m_Done.empty() && !m_Calling; });
    }

    // True while any buffer is queued, which makes waveOutClose refuse.
    bool Busy() {
        std::lock_guard lock(MixerMutex());
        CatchUpSoundOutputLocked();
        return !m_Queue.empty();
    }

    // The playback rate is 16.16 fixed point, with 0x10000 for normal speed. These fields are
    // public so the free functions can set them under the mixer's lock.
    std::uint32_t m_Rate = 0x10000;       // mixer's lock
    std::uint32_t m_Volume = 0xFFFFFFFFu; // mixer's lock

private:
    // Mixer's lock held: the buffer leaves the queue; its WOM_DONE is the notifier's.
    void Finish(WAVEHDR* p_Header) {
        p_Header->dwFlags = (p_Header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        std::lock_guard lock(m_DoneMutex);
        m_Done.push_back(p_Header);
    }

    // Delivers one header at a time, in finish order, with m_DoneMutex released, so the callback
    // can write a buffer again. m_Calling lets Reset also wait for the callback under way, not
    // only for an empty list.
    void Notify() {
        std::unique_lock lock(m_DoneMutex);
        for (;;) {
            m_DoneSignal.wait(lock, [this] { return m_Quit || !m_Done.empty(); });
            if (m_Done.empty() && m_Quit) return;
            WAVEHDR* header = m_Done.front();
            m_Done.pop_front();
            m_Calling = true;
            lock.unlock();
            // A device opened with CALLBACK_NULL has no callback, but its headers still pass
            // through here so that Reset's wait can end.
            if (m_Callback)
                m_Callback(this, WOM_DONE, m_Instance, reinterpret_cast<std::uintptr_t>(header), 0);
            lock.lock();
            m_Calling = false;
            if (m_Done.empty()) m_Delivered.notify_all();
        }
    }

    const WAVEFORMATEX m_Format;
    const WaveOutProc m_Callback;
    const std::uintptr_t m_Instance;
    std::deque<WAVEHDR*> m_Queue; // mixer's lock
    std::uint64_t m_Position = 0; // in the front buffer, 32.32 frames; mixer's lock

    std::mutex m_DoneMutex; // taken after the mixer's lock, never before it
    std::condition_variable m_DoneSignal, m_Delivered;
    std::deque<WAVEHDR*> m_Done;
    bool m_Calling = false;
    bool m_Quit = false;
    std::thread m_Notifier;
};

// Only device 0 or WAVE_MAPPER is accepted, with 16-bit PCM, mono or stereo, up to 192000 Hz and a
// block align of 2 per channel (stereo needs 4). *p_Out is nulled before the later checks, so a
// failed open leaves it null.
MMRESULT waveOutOpen(HWAVEOUT* p_Out, std::uint32_t p_Device, const WAVEFORMATEX* p_Format,
                     WaveOutProc p_Callback, std::uintptr_t p_Instance, std::uint32_t p_Flags) {
    if (p_Out == nullptr || p_Format == nullptr) return MMSYSERR_INVALPARAM;
    *p_Out = nullptr;
    if (p_Device != WAVE_MAPPER && p_Device != 0) return MMSYSERR_BADDEVICEID;
    if (p_Flags != CALLBACK_NULL && p_Flags != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
    const WAVEFORMATEX& f = *p_Format;
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.wBitsPerSample != 16 || (f.nChannels != 1 && f.nChannels != 2) ||
        f.nSamplesPerSec == 0 || f.nSamplesPerSec > 192000 || f.nBlockAlign != 2 * f.nChannels)
        return WAVERR_BADFORMAT;
    if (MMRESULT injected = Injected(WaveCall::Open); injected != MMSYSERR_NOERROR) return injected;
    // Paired with the ReleaseSoundOutput in waveOutClose.
    HoldSoundOutput();
    *p_Out = new WaveOutDevice(f, p_Flags == CALLBACK_FUNCTION ? p_Callback : nullptr, p_Instance);
    StandIn& g = Global();
    std::lock_guard lock(g.mutex);
    ++g.live;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT p_Device, WAVEHDR* p_Header, std::uint32_t p_Size) {
    if (p_Device == nullptr) return MMSYSERR_INVALHANDLE;
    if (p_Header == nullptr || p_Header->lpData == nullptr || p_Size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (MMRESULT injected = Injected(WaveCall::PrepareHeader); injected != MMSYSERR_NOERROR) return injected;
    p_Header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT p_Device, WAVEHDR* p_Header, std::uint32_t p_Size) {
    if (p_Device == nullptr) return MMSYSERR_INVALHANDLE;
    if (p_Header == nullptr || p_Size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    std::lock_guard lock(MixerMutex());
    CatchUpSoundOutputLocked();
    // A queued buffer cannot be unprepared. The flag is read under the lock that Mix clears it
    // under.
    if (p_Header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    p_Header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT p_Device, WAVEHDR* p_Header, std::uint32_t p_Size) {
    if (p_Device == nullptr) return MMSYSERR_INVALHANDLE;
    if (p_Header == nullptr || p_Size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    // An unprepared header is refused before any injected failure. EnsureSoundOutput runs after
    // Write has released the mixer's lock.
    if (!(p_Header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (MMRESULT injected = Injected(WaveCall::Write); injected != MMSYSERR_NOERROR) return injected;
    const MMRESULT result = p_Device->Write(p_Header);
    EnsureSoundOutput();
    return result;
}

MMRESULT waveOutReset(HWAVEOUT p_Device) {
    if (p_Device == nullptr) return MMSYSERR_INVALHANDLE;
    p_Device->Reset();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT p_Device) {
    if (p_Device == nullptr) return MMSYSERR_INVALHANDLE;
    // Buffers must be reset away first. The delete joins the notifier, which delivers any WOM_DONE
    // still listed.
    if (p_Device->Busy()) return WAVERR_STILLPLAYING;
    delete p_Device;
    {
        StandIn& g = Global();
        std::lock_guard lock(g.mutex);
        --g.live;
    }
    ReleaseSoundOutput();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetPlaybackRate(HWAVEOUT p_Device, std::uint32_t p_Rate) {
    if (p_Device == nullptr) return MMSYSERR_INVALHANDLE;
    // A zero rate would make the step 0, and the position would never move.
    if (p_Rate == 0) return MMSYSERR_INVALPARAM;
    std::lock_guard lock(MixerMutex());
    CatchUpSoundOutputLocked();
    WakeSoundOutputLocked();
    p_Device->m_Rate = p_Rate;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPlaybackRate(HWAVEOUT p_Device, std::uint32_t* p_Rate) {
    if (p_Device == nullptr) return MMSYSERR_INVALHANDLE;
    if (p_Rate == nullptr) return MMSYSERR_INVALPARAM;
    std::lock_guard lock(MixerMutex());
    *p_Rate = p_Device->m_Rate;
    return MMSYSERR_NOERROR;
}

// No range to check: any 32-bit value splits into the two 16-bit channel volumes.
MMRESULT waveOutSetVolume(HWAVEOUT p_Device, std::uint32_t p_Volume) {
    if (p_Device == nullptr) return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(MixerMutex());
    CatchUpSoundOutputLocked();
    p_Device->m_Volume = p_Volume;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT p_Device, std::uint32_t* p_Volume) {
    if (p_Device == nullptr) return MMSYSERR_INVALHANDLE;
    if (p_Volume == nullptr) return MMSYSERR_INVALPARAM;
    std::lock_guard lock(MixerMutex());
    *p_Volume = p_Device->m_Volume;
    return MMSYSERR_NOERROR;
}

void FailWaveOutCall(WaveCall p_Call, MMRESULT p_Result, int p_Times) {
    Global().failures.Fail(p_Call, p_Result, 0, p_Times > 0 ? static_cast<std::uint32_t>(p_Times) : 0);
}

// Clears only the armed failures; the open count changes only with open and close.
void ResetWaveOutStandIn() {
    Global().failures.Clear();
}

int LiveWaveOutDevices() {
    StandIn& g = Global();
    std::lock_guard lock(g.mutex);
    return g.live;
}

} // namespace platform
