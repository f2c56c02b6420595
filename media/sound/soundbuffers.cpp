// The sound manager's samples and its pool of DirectSound buffers: loading, finding, reusing,
// duplicating and recycling buffers under the pool budget, playback and the control scales.
#include "media/sound/soundmanager.h"

#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace platform;

namespace {

// Control volume, pan and frequency; static; precise play-position reporting.
constexpr std::uint32_t kSampleBufferFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY |
                                             DSBCAPS_STATIC | DSBCAPS_GETCURRENTPOSITION2;
// Fixes the combined value, so a change to any of these constants fails the build instead of
// silently changing how every sample buffer is created.
static_assert(kSampleBufferFlags == 0x100E2);

// Exactly one of SMX_BUFFER_3D and SMX_BUFFER_2D must be set; both or neither is refused. Other
// request bits are not looked at here.
bool ValidType(std::uint32_t p_Type) {
    const std::uint32_t kind = p_Type & (SMX_BUFFER_3D | SMX_BUFFER_2D);
    return kind == SMX_BUFFER_3D || kind == SMX_BUFFER_2D;
}

} // namespace

// Maps a 0..100 percentage to hundredths of a decibel, 2000*log10 of the ratio. For 50:
// -2000*log10(2) = -602.06, truncated to -602. A volume of 10 gives -2000. Zero or below gives
// DSBVOLUME_MIN, and 100 or above gives 0.
std::int32_t CSoundManager::VolumeToAttenuation(std::int32_t p_Volume) {
    if (p_Volume <= 0) return DSBVOLUME_MIN;
    if (p_Volume >= 100) return 0;
    return static_cast<std::int32_t>(-2000.0 * std::log10(100.0 / p_Volume));
}

// --- The pool --------------------------------------------------------------------------------

std::int32_t CSoundManager::AddPoolBuffer(std::unique_ptr<SMXBuffer> p_Record) {
    // The lowest emptied slot is reused before the pool grows. An index stays fixed for the life
    // of its record, which lets samples keep indices in their buffer lists.
    for (std::size_t i = 0; i < m_Pool.size(); ++i) {
        if (!m_Pool[i]) {
            m_Pool[i] = std::move(p_Record);
            return static_cast<std::int32_t>(i);
        }
    }
    m_Pool.push_back(std::move(p_Record));
    return static_cast<std::int32_t>(m_Pool.size() - 1);
}

SMXBuffer* CSoundManager::GetPoolBuffer(std::int32_t p_Index) {
    // Out-of-range indices, including the -1 that marks a hole in a sample's list, give null, and
    // so does an emptied slot.
    if (p_Index < 0 || p_Index >= GetPoolCount()) return nullptr;
    return m_Pool[static_cast<std::size_t>(p_Index)].get();
}

// A linear search by address; -1 when the record is not in the pool.
std::int32_t CSoundManager::PoolIndexOf(const SMXBuffer* p_Buffer) const {
    for (std::size_t i = 0; i < m_Pool.size(); ++i)
        if (m_Pool[i].get() == p_Buffer) return static_cast<std::int32_t>(i);
    return -1;
}

void CSoundManager::AddBufferToSample(SMXSample* p_Sample, std::int32_t p_Index) {
    // Fills the first -1 hole before appending. The list's size is therefore the most buffers held
    // at once, while buffersInUse counts the live entries.
    auto free = std::find(p_Sample->buffers.begin(), p_Sample->buffers.end(), -1);
    if (free != p_Sample->buffers.end())
        *free = p_Index;
    else
        p_Sample->buffers.push_back(p_Index);
    ++p_Sample->buffersInUse;
    Trace("Adding buffer %d for sound %s (current=%d,max=%d)", p_Index, p_Sample->name.c_str(),
          p_Sample->buffersInUse, static_cast<int>(p_Sample->buffers.size()));
}

void CSoundManager::RemoveBufferFromSample(SMXSample* p_Sample, std::int32_t p_Index) {
    // Only the first matching entry is cleared. An index not in the list changes nothing, count
    // included.
    for (std::int32_t& entry : p_Sample->buffers) {
        if (entry != p_Index) continue;
        entry = -1;
        --p_Sample->buffersInUse;
        Trace("Suppressing buffer %d for sound %s (current=%d,max=%d)", p_Index, p_Sample->name.c_str(),
              p_Sample->buffersInUse, static_cast<int>(p_Sample->buffers.size()));
        return;
    }
}

// Ends at the first callback that returns false and reports false, so later buffers of the sample
// are left untouched.
template <class Apply> bool CSoundManager::ForEachSampleBuffer(SMXSample* p_Sample, Apply p_Apply) {
    for (const std::int32_t index : p_Sample->buffers) {
        SMXBuffer* record = GetPoolBuffer(index);
        // A list entry that no longer names a buffer of this sample (the pool was emptied by
        // CloseDevice) is passed over.
        if (!record || !record->buffer || record->sample != p_Sample) continue;
        if (!p_Apply(record)) return false;
    }
    return true;
}

// A candidate must exist, be neither reserved nor a stream ring, and have the same notify
// capability as the request. A 3D request needs a 3D interface. A 2D request refuses one, and
// needs the software-3D flag only when it asks for software 3D, so a plain 2D request also accepts
// a software-3D record.
bool CSoundManager::BufferMatches(const SMXBuffer& p_Buffer, std::uint32_t p_Type) const {
    if (!p_Buffer.buffer) return false;
    if (p_Buffer.flags & (SMX_BUFFERFLAG_RESERVED | SMX_BUFFERFLAG_STREAM_RING)) return false;
    if (((p_Buffer.flags & SMX_BUFFERFLAG_NOTIFY) != 0) != ((p_Type & SMX_BUFFER_NOTIFY) != 0)) return false;
    if (p_Type & SMX_BUFFER_3D) return Is3DBuffer(p_Buffer);
    if (Is3DBuffer(p_Buffer)) return false;
    return !(p_Type & SMX_BUFFER_SOFTWARE3D) || (p_Buffer.flags & SMX_BUFFERFLAG_SOFTWARE3D);
}

// Ready means neither playing nor looping. A failed status query leaves SMXERR_STATUS set and
// counts as not ready, so searches pass over that buffer.
bool CSoundManager::IsReady(SMXBuffer* p_Buffer) {
    std::uint32_t status = 0;
    if (const HRESULT hr = p_Buffer->buffer->GetStatus(&status); hr != DS_OK) {
        Fail(SMXERR_STATUS, hr);
        return false;
    }
    return (status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING)) == 0;
}

// Picks the stopped, unreserved, non-ring buffer that is oldest since its last PlayBuffer. The
// unsigned subtraction keeps ages forward across a clock wrap. For example, at now = 10000, start
// times of 9000 and 4000 give ages 1000 and 6000, and the second wins.
SMXBuffer* CSoundManager::FindIdleBuffer() {
    const std::uint32_t now = TimeMilliseconds();
    SMXBuffer* best = nullptr;
    std::uint32_t bestAge = 0;
    for (auto& record : m_Pool) {
        if (!record || !record->buffer) continue;
        if (record->flags & (SMX_BUFFERFLAG_RESERVED | SMX_BUFFERFLAG_STREAM_RING)) continue;
        const std::uint32_t age = now - record->startTime;
        // A buffer started in this very millisecond is never taken; ties keep the lower index.
        if (age == 0 || age <= bestAge) continue;
        if (!IsReady(record.get())) continue;
        best = record.get();
        bestAge = age;
    }
    return best;
}

// The request's flags go on top of the description's own, and the caller's dwFlags are restored
// afterwards. A sample's shared description therefore stays as FillFormat made it, ready for that
// sample's next buffer.
bool CSoundManager::CreateDirectSoundBuffer(DSBUFFERDESC* p_Desc, SMXBuffer* p_Record, std::uint32_t p_Type) {
    const std::uint32_t saved = p_Desc->dwFlags;
    std::uint32_t flags = saved;
    if (p_Type & SMX_BUFFER_3D) flags |= DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE;
    // With software buffers the static flag is replaced by software location; GetBufferForSample
    // duplicates busy buffers only in this mode.
    if (m_SoftwareBuffers) flags = (flags & ~DSBCAPS_STATIC) | DSBCAPS_LOCSOFTWARE;
    if (p_Type & SMX_BUFFER_NOTIFY) flags |= DSBCAPS_CTRLPOSITIONNOTIFY;
    p_Desc->dwFlags = flags;
    const HRESULT hr = m_DirectSound->CreateSoundBuffer(p_Desc, &p_Record->buffer, nullptr);
    p_Desc->dwFlags = saved;
    if (hr != DS_OK) {
        p_Record->buffer = nullptr;
        return Fail(SMXERR_CREATE_BUFFER, hr);
    }
    // A 3D request whose 3D interface cannot be had gives the DirectSound buffer back at once, so
    // the record holds no buffer.
    if ((p_Type & SMX_BUFFER_3D) && !Open3DBuffer(p_Record, p_Record->buffer)) {
        p_Record->buffer->Release();
        p_Record->buffer = nullptr;
        return false;
    }
    if (p_Type & SMX_BUFFER_NOTIFY) p_Record->flags |= SMX_BUFFERFLAG_NOTIFY;
    if (p_Type & SMX_BUFFER_SOFTWARE3D) p_Record->flags |= SMX_BUFFERFLAG_SOFTWARE3D;
    // The budget counts the requested bytes, and ReleaseBuffer subtracts this same figure.
    p_Record->poolBytes = p_Desc->dwBufferBytes;
    m_PoolBytes += p_Desc->dwBufferBytes;
    return true;
}

bool CSoundManager::WriteBuffer(SMXBuffer* p_Record, std::uint32_t p_Offset, const std::uint8_t* p_Data,
                                std::uint32_t p_Bytes) {
    void *part1 = nullptr, *part2 = nullptr;
    std::uint32_t size1 = 0, size2 = 0;
    IDirectSoundBuffer* buffer = p_Record->buffer;
    // A lock may return the region in two parts when it wraps past the buffer's end.
    HRESULT hr = LockBuffer(buffer, p_Offset, p_Bytes, &part1, &size1, &part2, &size2, 0);
    if (hr == DSERR_BUFFERLOST) {
        // A lost buffer is restored once and locked again.
        hr = buffer->Restore();
        if (hr == DS_OK) hr = LockBuffer(buffer, p_Offset, p_Bytes, &part1, &size1, &part2, &size2, 0);
        if (hr != DS_OK) return Fail(SMXERR_RESTORE, hr);
    } else if (hr != DS_OK) {
        return Fail(SMXERR_LOCK, hr);
    }
    // The source is copied as one run: the first part, then the rest right after it. The two sizes
    // together are what the lock granted.
    std::memcpy(part1, p_Data, size1);
    if (part2 && size2) std::memcpy(part2, p_Data + size1, size2);
    // Unlock gets back exactly the pointers and sizes the lock returned.
    if (const HRESULT unlock = UnlockBuffer(buffer, part1, size1, part2, size2); unlock != DS_OK)
        return Fail(SMXERR_UNLOCK, unlock);
    return true;
}

// A preloaded sample copies the bytes LoadSample kept. An on-demand sample runs its info, load and
// close callbacks again for every new buffer, into a temporary that is freed after the copy.
bool CSoundManager::UploadSample(SMXSample* p_Sample, SMXBuffer* p_Record) {
    const std::uint32_t bytes = p_Sample->desc.dwBufferBytes;
    if (!(p_Sample->flags & SMX_SAMPLE_ON_DEMAND))
        return WriteBuffer(p_Record, 0, p_Sample->data.get(), bytes);
    std::int32_t pcm = 0, rate = 0, bits = 0, channels = 0;
    // The source must give the size the buffer was made for, or the load would overrun it.
    if (!p_Sample->info(p_Sample->name.c_str(), &pcm, &rate, &bits, &channels, p_Sample->user) ||
        pcm != static_cast<std::int32_t>(bytes))
        return Fail(SMXERR_INFO_CALLBACK, 0);
    // The same 16 bytes of slack as LoadSample's copy; only bytes are uploaded.
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[bytes + 16]);
    if (!data) {
        p_Sample->close(p_Sample->user);
        return Fail(SMXERR_MEMORY, 1);
    }
    // The answer is kept and close runs before it is checked, so the source is closed whether the
    // load succeeded or not.
    const bool loaded = p_Sample->load(data.get(), pcm, p_Sample->user) != 0;
    p_Sample->close(p_Sample->user);
    if (!loaded) return Fail(SMXERR_LOAD_CALLBACK, 2);
    return WriteBuffer(p_Record, 0, data.get(), bytes);
}

// Builds a PCM format. Block align is channels times whole bytes per sample, and the average rate
// is rate times block align: 2 channels of 16 bits at 44100 give 4 and 176400. The description
// only points at the format, which p_Format owns, so the description is usable only while that
// pointer lives.
bool CSoundManager::FillFormat(DSBUFFERDESC* p_Desc, std::unique_ptr<WAVEFORMATEX>& p_Format,
                               std::int32_t p_Bytes, std::int32_t p_Rate, std::int32_t p_Bits,
                               std::int32_t p_Channels) {
    p_Format.reset(new (std::nothrow) WAVEFORMATEX);
    if (!p_Format) return false;
    p_Format->wFormatTag = WAVE_FORMAT_PCM;
    p_Format->nChannels = static_cast<std::uint16_t>(p_Channels);
    p_Format->nSamplesPerSec = static_cast<std::uint32_t>(p_Rate);
    p_Format->wBitsPerSample = static_cast<std::uint16_t>(p_Bits);
    p_Format->nBlockAlign = static_cast<std::uint16_t>(p_Channels * (p_Bits / 8));
    p_Format->nAvgBytesPerSec = p_Format->nSamplesPerSec * p_Format->nBlockAlign;
    *p_Desc = DSBUFFERDESC{};
    p_Desc->dwFlags = kSampleBufferFlags;
    p_Desc->dwBufferBytes = static_cast<std::uint32_t>(p_Bytes);
    p_Desc->lpwfxFormat = p_Format.get();
    return true;
}

// --- Samples ---------------------------------------------------------------------------------

bool CSoundManager::LoadSample(const char* p_Name, SMXSample* p_Sample, SMXInfoCallback p_Info,
                               SMXLoadCallback p_Load, SMXCloseCallback p_Close, void* p_User,
                               std::uint32_t p_Flags) {
    // Each null argument reports its position, 1 to 5, as the detail. The record is filled before
    // any callback runs, so each failure path below has only to undo what it added and clear the
    // tag.
    ClearError();
    if (!p_Name) return Fail(SMXERR_ARGUMENT, 1);
    if (!p_Sample) return Fail(SMXERR_ARGUMENT, 2);
    if (!p_Info) return Fail(SMXERR_ARGUMENT, 3);
    if (!p_Load) return Fail(SMXERR_ARGUMENT, 4);
    if (!p_Close) return Fail(SMXERR_ARGUMENT, 5);
    SMXSample& sample = *p_Sample;
    sample.tag = SMX_TAG_SAMPLE;
    sample.name = p_Name;
    sample.info = p_Info;
    sample.load = p_Load;
    sample.close = p_Close;
    sample.user = p_User;
    sample.flags = p_Flags;
    sample.buffers.clear();
    sample.buffersInUse = 0;
    sample.data.reset();

    std::int32_t pcm = 0, rate = 0, bits = 0, channels = 0;
    // The info callback gives the data size, rate, bits and channels. When it fails, close is not
    // called.
    if (!p_Info(sample.name.c_str(), &pcm, &rate, &bits, &channels, p_User)) {
        sample.tag = 0;
        return Fail(SMXERR_INFO_CALLBACK, 0);
    }
    // A size the data could not have is refused before anything is allocated for it.
    if (pcm <= 0 || pcm > static_cast<std::int32_t>(DSBSIZE_MAX)) {
        p_Close(p_User);
        sample.tag = 0;
        return Fail(SMXERR_INFO_CALLBACK, 0);
    }
    if (!FillFormat(&sample.desc, sample.format, pcm, rate, bits, channels)) {
        p_Close(p_User);
        sample.tag = 0;
        return Fail(SMXERR_MEMORY, 0);
    }
    // An on-demand sample keeps only its format and description; UploadSample reopens the source
    // for each buffer.
    if (p_Flags & SMX_SAMPLE_ON_DEMAND) {
        p_Close(p_User);
        return true;
    }
    // The copy is zero-filled and has 16 bytes of slack past the data size.
    sample.data.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(pcm) + 16]());
    if (!sample.data) {
        p_Close(p_User);
        sample.format.reset();
        sample.tag = 0;
        return Fail(SMXERR_MEMORY, 1);
    }
    // Close runs before the result is checked, so the source is closed on both outcomes.
    const bool loaded = p_Load(sample.data.get(), pcm, p_User) != 0;
    p_Close(p_User);
    if (!loaded) {
        sample.data.reset();
        sample.format.reset();
        sample.desc.lpwfxFormat = nullptr;
        sample.tag = 0;
        return Fail(SMXERR_LOAD_CALLBACK, 2);
    }
    return true;
}

// Each pool record still owned by the sample is released and its slot emptied for AddPoolBuffer to
// reuse. Then the sample's user block, data, format and name are dropped.
bool CSoundManager::FreeSample(SMXSample* p_Sample) {
    ClearError();
    if (!IsSample(p_Sample)) return Fail(SMXERR_ARGUMENT, 1);
    for (const std::int32_t index : p_Sample->buffers) {
        SMXBuffer* record = GetPoolBuffer(index);
        if (!record || record->sample != p_Sample) continue;
        // A record whose notification thread does not end is left to that thread.
        if (ReleaseBuffer(record))
            m_Pool[static_cast<std::size_t>(index)].reset();
        else
            static_cast<void>(m_Pool[static_cast<std::size_t>(index)].release());
    }
    p_Sample->buffers.clear();
    p_Sample->buffersInUse = 0;
    // The user block is freed with free only when the sample was loaded with SMX_SAMPLE_FREE_USER.
    if ((p_Sample->flags & SMX_SAMPLE_FREE_USER) && p_Sample->user) std::free(p_Sample->user);
    p_Sample->user = nullptr;
    p_Sample->data.reset();
    p_Sample->format.reset();
    p_Sample->desc.lpwfxFormat = nullptr;
    p_Sample->name.clear();
    p_Sample->tag = 0;
    // A release refused by a notification thread may have left an error; the free still reports
    // success with no error set.
    ClearError();
    return true;
}

// Tries in order: a ready buffer of the sample, a duplicate of a busy one, a recycled idle buffer
// when over budget, and otherwise a new record. The result carries the sample's data and is
// reserved when the request asks for that.
SMXBuffer* CSoundManager::GetBufferForSample(SMXSample* p_Sample, std::uint32_t p_Type) {
    ClearError();
    if (!IsSample(p_Sample)) {
        Fail(SMXERR_ARGUMENT, 1);
        return nullptr;
    }
    if (!ValidType(p_Type)) {
        Fail(SMXERR_ARGUMENT, 2);
        return nullptr;
    }
    if (!m_DeviceOpen) {
        Fail(SMXERR_NEEDS_DEVICE, 0);
        return nullptr;
    }
    // SMX_BUFFER_RESERVE marks the record so BufferMatches and FindIdleBuffer pass it by, until
    // StopBuffer or ReleaseBuffer clears the flag.
    const auto reserve = [p_Type](SMXBuffer* p_Record) {
        if (p_Type & SMX_BUFFER_RESERVE) p_Record->flags |= SMX_BUFFERFLAG_RESERVED;
        return p_Record;
    };

    // 1. A matching buffer that is ready.
    SMXBuffer* busy = nullptr;
    for (std::int32_t& entry : p_Sample->buffers) {
        if (entry == -1) continue;
        SMXBuffer* record = GetPoolBuffer(entry);
        if (!record || record->sample != p_Sample) {
            // Refused: the entry names no buffer of this sample any more.
            entry = -1;
            // The dropped entry is no longer counted as in use.
            --p_Sample->buffersInUse;
            continue;
        }
        if (!BufferMatches(*record, p_Type)) continue;
        // The first ready match wins; the first busy match is remembered for duplication.
        if (IsReady(record)) return reserve(record);
        if (!busy) busy = record;
    }
    // IsReady may have left SMXERR_STATUS, and the search carries on without it.
    ClearError();

    // 2. A duplicate of a busy one, when the device mixes in software.
    Trace("Can't find ready SMX buffer of specified type with that sound");
    // A duplicate shares the busy buffer's data, so nothing is uploaded and m_PoolBytes does not
    // grow. It still takes a pool slot and a place in the sample's list.
    if (busy && m_SoftwareBuffers) {
        auto record = std::make_unique<SMXBuffer>();
        if (m_DirectSound->DuplicateSoundBuffer(busy->buffer, &record->buffer) == DS_OK) {
            if ((p_Type & SMX_BUFFER_3D) && !Open3DBuffer(record.get(), record->buffer)) {
                record->buffer->Release();
                return nullptr;
            }
            // Only the busy buffer's notify and software-3D bits are carried over; reservation and
            // play flags start clear.
            record->flags = busy->flags & (SMX_BUFFERFLAG_NOTIFY | SMX_BUFFERFLAG_SOFTWARE3D);
            if (p_Type & SMX_BUFFER_NOTIFY) record->flags |= SMX_BUFFERFLAG_NOTIFY;
            if (p_Type & SMX_BUFFER_SOFTWARE3D) record->flags |= SMX_BUFFERFLAG_SOFTWARE3D;
            record->sample = p_Sample;
            SMXBuffer* raw = record.get();
            AddBufferToSample(p_Sample, AddPoolBuffer(std::move(record)));
            Trace("Duplicating similar buffer.");
            return reserve(raw);
        }
        // When duplication fails, the record is dropped without a buffer and the search goes on to
        // recycling or a new record.
        record->buffer = nullptr;
    }

    // 3. Over budget, the idle buffer started longest ago; otherwise a new record.
    SMXBuffer* record = nullptr;
    // Recycling starts only once this sample would bring the pool to its budget or past it. For
    // example, 900000 bytes in use, a budget of 1000000 and a 200000-byte sample give 1100000, so
    // an idle buffer is sought. Under budget a new record is always made.
    SMXBuffer* idle = m_PoolBytes + p_Sample->desc.dwBufferBytes >= m_PoolBudget ? FindIdleBuffer() : nullptr;
    ClearError();
    if (idle) {
        Trace("Founded other SMX 2D/3D buffer no more used %x",
              static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(idle)));
        // The idle record leaves its old sample's list, its DirectSound buffer is freed, and the
        // same pool slot then serves the new sample.
        if (idle->sample) RemoveBufferFromSample(idle->sample, PoolIndexOf(idle));
        ReleaseBuffer(idle);
        record = idle;
    } else {
        Trace("cannot find another SMX 2D/3D buffer");
        auto created = std::make_unique<SMXBuffer>();
        record = created.get();
        AddPoolBuffer(std::move(created));
        Trace("Creating new SMX buffer of specified type at %x (%d)",
              static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(record)), GetPoolCount());
    }
    ClearError();

    // 4-6. A DirectSound buffer of the asked type, the sample's data in it.
    if (!CreateDirectSoundBuffer(&p_Sample->desc, record, p_Type)) return nullptr;
    Trace("DS Sound buffer of specified type created at %x",
          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(record->buffer)));
    if (!UploadSample(p_Sample, record)) {
        // ReleaseBuffer clears the error, so the upload's code and detail are saved and set again
        // after it.
        const std::int32_t code = m_ErrorCode, detail = m_ErrorDetail;
        ReleaseBuffer(record);
        Fail(code, detail);
        return nullptr;
    }
    // The sample owns the record only after a successful upload; PoolIndexOf then gives the index
    // for its list.
    record->sample = p_Sample;
    AddBufferToSample(p_Sample, PoolIndexOf(record));
    return reserve(record);
}

// Always a plain 2D request: no notify, reserve or software 3D. The sound plays centred at full
// volume unless the play flags ask for the defaults.
bool CSoundManager::PlaySample2D(SMXSample* p_Sample, std::uint32_t p_PlayFlags) {
    ClearError();
    if (!IsSample(p_Sample)) return Fail(SMXERR_ARGUMENT, 1);
    Trace("Playing 2D sound %s", p_Sample->name.c_str());
    SMXBuffer* buffer = GetBufferForSample(p_Sample, SMX_BUFFER_2D);
    if (!buffer) return false;
    if (!PlayBuffer(buffer, p_PlayFlags, 0)) return false;
    Trace("Playing DS 2D sound buffer at %x. Sound instance=%d",
          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(buffer->buffer)), PoolIndexOf(buffer));
    return true;
}

bool CSoundManager::StopSample(SMXSample* p_Sample) {
    ClearError();
    if (!IsSample(p_Sample)) return Fail(SMXERR_ARGUMENT, 1);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    // Stops each live buffer of the sample; the first failure ends the walk.
    return ForEachSampleBuffer(p_Sample, [this](SMXBuffer* p_Buffer) { return StopBuffer(p_Buffer); });
}

bool CSoundManager::IsSamplePlaying(SMXSample* p_Sample) {
    ClearError();
    if (!IsSample(p_Sample)) return Fail(SMXERR_ARGUMENT, 1);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    bool playing = false;
    // Once one buffer is found playing, || skips the remaining queries. A buffer whose status
    // query fails counts as playing.
    ForEachSampleBuffer(p_Sample, [&](SMXBuffer* p_Buffer) {
        playing = playing || IsBufferPlaying(p_Buffer);
        return true;
    });
    return playing;
}

bool CSoundManager::SetSampleVolume(SMXSample* p_Sample, std::int32_t p_Volume) {
    ClearError();
    if (!IsSample(p_Sample)) return Fail(SMXERR_ARGUMENT, 1);
    // The range is checked once here rather than reported by the first buffer's setter.
    if (p_Volume < 0 || p_Volume > 100) return Fail(SMXERR_ARGUMENT, 2);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    return ForEachSampleBuffer(p_Sample,
                               [&](SMXBuffer* p_Buffer) { return SetBufferVolume(p_Buffer, p_Volume); });
}

bool CSoundManager::SetSampleFrequency(SMXSample* p_Sample, std::int32_t p_Rate) {
    ClearError();
    if (!IsSample(p_Sample)) return Fail(SMXERR_ARGUMENT, 1);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    // The rate goes unchecked to SetBufferFrequency, which treats 0 as the original rate and
    // clamps any other value.
    return ForEachSampleBuffer(p_Sample,
                               [&](SMXBuffer* p_Buffer) { return SetBufferFrequency(p_Buffer, p_Rate); });
}

// --- Buffers ---------------------------------------------------------------------------------

bool CSoundManager::PlayBuffer(SMXBuffer* p_Buffer, std::uint32_t p_PlayFlags, std::uint32_t p_KeepFlags) {
    ClearError();
    if (!IsBuffer(p_Buffer) || !p_Buffer->buffer) return Fail(SMXERR_ARGUMENT, 1);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    // The low eight bits of the play flags are ORed into the record's flags and accumulate over
    // plays; nothing here clears them.
    p_Buffer->flags |= p_PlayFlags & 0xFF;
    // With SMX_PLAY_DEFAULTS the manager's default pan, volume, frequency and position apply.
    // Otherwise pan and volume reset to 0 and 100 unless the keep flags say otherwise, the
    // frequency goes to the default and the position to the start.
    if (p_PlayFlags & SMX_PLAY_DEFAULTS) {
        SetBufferPan(p_Buffer, m_DefaultPan);
        SetBufferVolume(p_Buffer, m_DefaultVolume);
        SetBufferFrequency(p_Buffer, m_DefaultFrequency);
        SetBufferPosition(p_Buffer, m_DefaultPosition);
    } else {
        if (!(p_KeepFlags & SMX_KEEP_PAN)) SetBufferPan(p_Buffer, 0);
        if (!(p_KeepFlags & SMX_KEEP_VOLUME)) SetBufferVolume(p_Buffer, 100);
        SetBufferFrequency(p_Buffer, m_DefaultFrequency);
        SetBufferPosition(p_Buffer, 0);
    }
    // The setters' failures above are dropped; only Play decides the result.
    ClearError();
    const std::uint32_t flags = (p_PlayFlags & SMX_PLAY_LOOP) ? DSBPLAY_LOOPING : 0;
    if (const HRESULT hr = p_Buffer->buffer->Play(0, 0, flags); hr != DS_OK) return Fail(SMXERR_PLAY, hr);
    // FindIdleBuffer measures its ages from this start time.
    p_Buffer->startTime = TimeMilliseconds();
    return true;
}

bool CSoundManager::StopBuffer(SMXBuffer* p_Buffer) {
    ClearError();
    if (!IsBuffer(p_Buffer) || !p_Buffer->buffer) return Fail(SMXERR_ARGUMENT, 1);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    // Stopping clears the reservation, so the buffer can again be found by GetBufferForSample and
    // recycled. A buffer with notifications stops those too.
    if (const HRESULT hr = p_Buffer->buffer->Stop(); hr != DS_OK) return Fail(SMXERR_STOP, hr);
    p_Buffer->flags &= ~SMX_BUFFERFLAG_RESERVED;
    return !p_Buffer->notifications || StopNotifications(p_Buffer);
}

bool CSoundManager::IsBufferPlaying(SMXBuffer* p_Buffer) {
    ClearError();
    if (!IsBuffer(p_Buffer) || !p_Buffer->buffer) return Fail(SMXERR_ARGUMENT, 1);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    // A failed status query answers true and leaves SMXERR_STATUS set.
    return !IsReady(p_Buffer);
}

bool CSoundManager::SetBufferVolume(SMXBuffer* p_Buffer, std::int32_t p_Volume) {
    ClearError();
    if (!IsBuffer(p_Buffer) || !p_Buffer->buffer) return Fail(SMXERR_ARGUMENT, 1);
    if (p_Volume < 0 || p_Volume > 100) return Fail(SMXERR_ARGUMENT, 2);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    // A volume of 50 is sent as -602, and a volume of 0 as DSBVOLUME_MIN.
    if (const HRESULT hr = p_Buffer->buffer->SetVolume(VolumeToAttenuation(p_Volume)); hr != DS_OK)
        return Fail(SMXERR_VOLUME, hr);
    return true;
}

bool CSoundManager::SetBufferPan(SMXBuffer* p_Buffer, std::int32_t p_Pan) {
    ClearError();
    if (!IsBuffer(p_Buffer) || !p_Buffer->buffer) return Fail(SMXERR_ARGUMENT, 1);
    if (p_Pan < -100 || p_Pan > 100) return Fail(SMXERR_ARGUMENT, 2);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    // Panning to one side attenuates the other by the same curve as volume. +30 gives
    // -VolumeToAttenuation(70) = 309, -30 gives -309, and 0 stays centred.
    std::int32_t pan = 0;
    if (p_Pan > 0) pan = -VolumeToAttenuation(100 - p_Pan);
    if (p_Pan < 0) pan = VolumeToAttenuation(100 + p_Pan);
    if (const HRESULT hr = p_Buffer->buffer->SetPan(pan); hr != DS_OK) return Fail(SMXERR_PAN, hr);
    return true;
}

bool CSoundManager::SetBufferFrequency(SMXBuffer* p_Buffer, std::int32_t p_Rate) {
    ClearError();
    if (!IsBuffer(p_Buffer) || !p_Buffer->buffer) return Fail(SMXERR_ARGUMENT, 1);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    // 0 asks for the buffer's original rate; any other value is clamped into DirectSound's range.
    const std::uint32_t rate = p_Rate == 0 ? DSBFREQUENCY_ORIGINAL
                                           : static_cast<std::uint32_t>(std::clamp<std::int32_t>(
                                                 p_Rate, DSBFREQUENCY_MIN, DSBFREQUENCY_MAX));
    if (const HRESULT hr = p_Buffer->buffer->SetFrequency(rate); hr != DS_OK)
        return Fail(SMXERR_FREQUENCY, hr);
    return true;
}

bool CSoundManager::SetBufferPosition(SMXBuffer* p_Buffer, std::int32_t p_Offset) {
    ClearError();
    if (!IsBuffer(p_Buffer) || !p_Buffer->buffer) return Fail(SMXERR_ARGUMENT, 1);
    if (p_Offset < 0) return Fail(SMXERR_ARGUMENT, 2);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    // A negative offset was refused above, so the cast cannot wrap.
    std::uint32_t offset = static_cast<std::uint32_t>(p_Offset);
    // An offset at or past the end of the sample's data goes to its last byte (the stand-in
    // moves that to the start of the last frame).
    if (p_Buffer->sample && offset >= p_Buffer->sample->desc.dwBufferBytes)
        offset = p_Buffer->sample->desc.dwBufferBytes - 1;
    if (const HRESULT hr = p_Buffer->buffer->SetCurrentPosition(offset); hr != DS_OK)
        return Fail(SMXERR_POSITION, hr);
    return true;
}

bool CSoundManager::GetBufferInfo(SMXBuffer* p_Buffer, SMXBufferInfo* p_Info) {
    ClearError();
    if (!IsBuffer(p_Buffer) || !p_Buffer->buffer) return Fail(SMXERR_ARGUMENT, 1);
    if (!p_Info) return Fail(SMXERR_ARGUMENT, 2);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    if (const HRESULT hr = p_Buffer->buffer->GetFormat(&p_Info->format, sizeof(p_Info->format), nullptr);
        hr != DS_OK)
        return Fail(SMXERR_BUFFER_FORMAT, hr);
    p_Info->caps = DSBCAPS{};
    if (const HRESULT hr = p_Buffer->buffer->GetCaps(&p_Info->caps); hr != DS_OK)
        return Fail(SMXERR_BUFFER_CAPS, hr);
    return true;
}

// Makes a bare buffer for the caller to fill: no sample owns it and nothing is uploaded. The
// format is local and goes away on return; CreateDirectSoundBuffer is done with the description
// before then.
SMXBuffer* CSoundManager::CreateBuffer(std::int32_t p_Bytes, std::int32_t p_Rate, std::int32_t p_Bits,
                                       std::int32_t p_Channels, std::uint32_t p_Type) {
    ClearError();
    if (p_Bytes <= 0) {
        Fail(SMXERR_ARGUMENT, 1);
        return nullptr;
    }
    if (!ValidType(p_Type)) {
        // The detail is 5 because the type is the fifth argument.
        Fail(SMXERR_ARGUMENT, 5);
        return nullptr;
    }
    if (!m_DeviceOpen) {
        Fail(SMXERR_NEEDS_DEVICE, 0);
        return nullptr;
    }
    DSBUFFERDESC desc;
    std::unique_ptr<WAVEFORMATEX> format;
    if (!FillFormat(&desc, format, p_Bytes, p_Rate, p_Bits, p_Channels)) {
        Fail(SMXERR_MEMORY, 0);
        return nullptr;
    }
    auto created = std::make_unique<SMXBuffer>();
    SMXBuffer* record = created.get();
    AddPoolBuffer(std::move(created));
    // When creation fails, the empty record stays in its pool slot.
    if (!CreateDirectSoundBuffer(&desc, record, p_Type)) return nullptr;
    return record;
}

// Frees the DirectSound side of a record but keeps the record in the pool; the caller either
// reuses it or empties the slot. A record with no buffer counts as already released.
bool CSoundManager::ReleaseBuffer(SMXBuffer* p_Buffer) {
    ClearError();
    if (!IsBuffer(p_Buffer)) return Fail(SMXERR_ARGUMENT, 1);
    if (!p_Buffer->buffer) return true;
    // A notification thread that does not end keeps the buffer it works on.
    if (p_Buffer->notifications && !StopNotifications(p_Buffer)) return false;
    DropNotifications(p_Buffer);
    // Subtracts at most the pool total, so the count never drops below zero.
    m_PoolBytes -= std::min(m_PoolBytes, p_Buffer->poolBytes);
    p_Buffer->poolBytes = 0;
    // The 3D interface is released before the buffer it was obtained from.
    Release3DBuffer(p_Buffer);
    // Clearing every flag drops the reservation, notify and software-3D marks, so a recycled
    // record gets only the flags of its next creation.
    p_Buffer->flags = 0;
    p_Buffer->buffer->Release();
    p_Buffer->buffer = nullptr;
    // With the owner cleared, any sample list that still names this index is treated as stale by
    // GetBufferForSample and skipped by the walks.
    p_Buffer->sample = nullptr;
    return true;
}
