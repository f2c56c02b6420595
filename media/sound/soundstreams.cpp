// The sound manager's streams and the notification machinery: position tables, one event per
// position, one thread per notified buffer, the refill of a stream's ring block after block.
#include "media/sound/soundmanager.h"

#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

using namespace platform;

namespace {

// Writes p_Bytes at p_Offset of a buffer through its lock, restoring a lost buffer once; the
// notification thread's form of the manager's WriteBuffer, which leaves the error pair alone.
bool WriteRing(IDirectSoundBuffer* p_Buffer, std::uint32_t p_Offset, const std::uint8_t* p_Data,
               std::uint32_t p_Bytes) {
    void *part1 = nullptr, *part2 = nullptr;
    std::uint32_t size1 = 0, size2 = 0;
    HRESULT hr = p_Buffer->Lock(p_Offset, p_Bytes, &part1, &size1, &part2, &size2, 0);
    if (hr == DSERR_BUFFERLOST && p_Buffer->Restore() == DS_OK)
        hr = p_Buffer->Lock(p_Offset, p_Bytes, &part1, &size1, &part2, &size2, 0);
    if (hr != DS_OK) return false;
    std::memcpy(part1, p_Data, size1);
    if (part2 && size2) std::memcpy(part2, p_Data + size1, size2);
    return p_Buffer->Unlock(part1, size1, part2, size2) == DS_OK;
}

} // namespace

// --- Notifications -----------------------------------------------------------------------------

bool CSoundManager::SetNotifications(SMXBuffer* p_Buffer, std::int32_t p_Count,
                                     const SMXNotifyPosition* p_Table) {
    // Each argument failure reports the position of the bad argument as its detail: 1 for the
    // buffer, 2 for the count and 3 for the table.
    ClearError();
    if (!IsBuffer(p_Buffer) || !p_Buffer->buffer) return Fail(SMXERR_ARGUMENT, 1);
    if (!p_Table) return Fail(SMXERR_ARGUMENT, 3);
    if (p_Count <= 0) return Fail(SMXERR_ARGUMENT, 2);
    if (!m_CriticalSection) return Fail(SMXERR_CRITICAL_SECTION, 0);
    // A buffer whose thread still runs is given new positions only once that thread has ended.
    if (p_Buffer->notifications && !StopNotifications(p_Buffer)) return false;
    // The old state is freed here even when no thread was running, so the interface it held is
    // released before a new one is taken at the GetNotify call.
    DropNotifications(p_Buffer);

    auto state = std::make_unique<SMXNotifications>();
    state->positions.assign(p_Table, p_Table + p_Count);
    // Sorting is by the raw value, not by the derived offset. Because the sort is stable, entries
    // with equal values keep their table order. The thread walks positions in this order, so
    // callbacks fire in ascending position.
    std::stable_sort(
        state->positions.begin(), state->positions.end(),
        [](const SMXNotifyPosition& a, const SMXNotifyPosition& b) { return a.value < b.value; });
    if (const HRESULT hr = p_Buffer->buffer->GetNotify(&state->notify); hr != DS_OK)
        return Fail(SMXERR_NOTIFY_INTERFACE, hr);

    std::vector<DSBPOSITIONNOTIFY> positions;
    for (const SMXNotifyPosition& position : state->positions) {
        std::int32_t offset = 0;
        // A value below 1, or a value with neither the offset nor the percent flag, gives offset
        // 0. A percent is taken from the sample's buffer size less one block: for 88200 bytes at
        // 50% with nBlockAlign 4, the offset is 44100 - 4 = 44096, and it is clamped at 0.
        if (position.value >= 1) {
            if (position.flags & SMX_NOTIFY_OFFSET) {
                offset = position.value;
            } else if (position.flags & SMX_NOTIFY_PERCENT) {
                if (!p_Buffer->sample || !p_Buffer->sample->format) {
                    state->notify->Release();
                    return Fail(SMXERR_PERCENT_WITHOUT_SAMPLE, 0);
                }
                // The size is widened to 64 bits so that multiplying it by a large percent value
                // cannot overflow.
                const std::int64_t bytes = p_Buffer->sample->desc.dwBufferBytes;
                offset = static_cast<std::int32_t>(std::max<std::int64_t>(
                    0, bytes * position.value / 100 - p_Buffer->sample->format->nBlockAlign));
            }
        }
        state->offsets.push_back(offset);
        // Each position gets its own event. The state holds it through a shared pointer, so the
        // thread's copy outlives a later clear of the events vector.
        state->events.push_back(std::make_shared<Event>(false, false));
        positions.push_back({static_cast<std::uint32_t>(offset), state->events.back()});
    }
    // All positions are registered in one call. On failure the state is not yet attached to the
    // buffer, so the interface is released here and the unique pointer frees the tables.
    if (const HRESULT hr = state->notify->SetNotificationPositions(
            static_cast<std::uint32_t>(positions.size()), positions.data());
        hr != DS_OK) {
        state->notify->Release();
        return Fail(SMXERR_NOTIFY_POSITIONS, hr);
    }
    state->count = p_Count;
    state->current = 0;
    // A quit flag left over from an earlier stop would make the new thread leave at its first
    // check.
    p_Buffer->flags &= ~SMX_BUFFERFLAG_QUIT;
    // The reference is taken before the move because the thread reads the state through
    // p_Buffer->notifications. The state must therefore be attached before the thread starts.
    SMXNotifications& notifications = *state;
    p_Buffer->notifications = std::move(state);
    // Running is set before the thread exists, so a waiter sees it true until the thread itself
    // clears it at its end.
    notifications.running = true;
    try {
        notifications.thread = Thread([this, p_Buffer] { NotificationThread(p_Buffer); });
    } catch (const std::system_error&) {
        // No thread: the positions are taken back and the interface and tables freed.
        notifications.running = false;
        // If no thread could be created, the positions are unregistered first, then
        // DropNotifications releases the interface and frees the tables.
        notifications.notify->SetNotificationPositions(0, nullptr);
        DropNotifications(p_Buffer);
        return Fail(SMXERR_NOTIFY_POSITIONS, 0);
    }
    return true;
}

void CSoundManager::NotificationThread(SMXBuffer* p_Buffer) {
    SMXNotifications& state = *p_Buffer->notifications;
    // The id lets StopNotifications tell that it is being called from a callback on this thread.
    state.threadId = CurrentThreadId();
    const auto quit = [p_Buffer] { return (p_Buffer->flags & SMX_BUFFERFLAG_QUIT) != 0; };
    for (;;) {
        std::shared_ptr<Event> event;
        {
            CriticalSectionLock lock(*m_CriticalSection);
            // The loop ends once every position has been passed (when not looping) or once quit is
            // set. Both are read under the lock.
            if (state.current == state.count || quit()) break;
            // The event pointer is copied under the lock so that the wait below can run outside
            // it.
            event = state.events[static_cast<std::size_t>(state.current)];
        }
        // The wait is cut into slices so that a quit flag set without a signal is seen too.
        if (event->Wait(50) != WaitResult::Signaled) continue;
        CriticalSectionLock lock(*m_CriticalSection);
        // A signal may come from StopNotifications waking the thread rather than from the play
        // position, so quit is checked again before any callback.
        if (quit()) break;
        const auto index = static_cast<std::size_t>(state.current);
        // The callback runs while holding the critical section. OnStreamBlock and OnStreamEnd find
        // their stream through state.current, so current advances only after the callback returns.
        state.positions[index].callback(this, p_Buffer, state.offsets[index]);
        ++state.current;
        // With the buffer's loop flag set, the index wraps back to 0 after the last position: for
        // a stream table of 33 positions, index 32 is followed by 0.
        if ((p_Buffer->flags & SMX_PLAY_LOOP) && state.current == state.count) state.current = 0;
    }
    {
        CriticalSectionLock lock(*m_CriticalSection);
        // On exit the buffer is stopped and the positions unregistered. The interface is nulled
        // after its release so DropNotifications does not release it a second time.
        p_Buffer->buffer->Stop();
        if (state.notify) {
            state.notify->SetNotificationPositions(0, nullptr);
            state.notify->Release();
            state.notify = nullptr;
        }
        state.count = 0;
        state.current = 0;
        state.positions.clear();
        state.offsets.clear();
        state.events.clear();
    }
    // Running is cleared last, outside the lock. Waiters poll this flag and join the thread only
    // after it goes false.
    state.running = false;
}

// Waits, within the manager's limit, for the buffer's thread to clear its handle.
bool CSoundManager::WaitForNotificationThread(SMXBuffer* p_Buffer) {
    SMXNotifications& state = *p_Buffer->notifications;
    if (FixedClockActive() && IsMainThread()) {
        // Under the fixed clock the limit runs on that clock: the thread is given what it needs to
        // end, and the clock moves on only while it waits for the clock.
        const std::uint64_t limit = FixedClockElapsedMs() + m_NotificationWaitLimit;
        for (;;) {
            // Each step lets other threads run first. The fixed clock moves on by 1 ms only while
            // the thread is still running, so the limit counts m_NotificationWaitLimit fixed-clock
            // milliseconds.
            SettleThreads();
            if (!state.running) break;
            if (FixedClockElapsedMs() >= limit) {
                Trace("Notification thread of buffer %x still runs",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p_Buffer)));
                return false;
            }
            AdvanceFixedClock(1);
        }
        state.thread.Join();
        return true;
    }
    // Otherwise the limit is real time, and the waiter yields until the flag clears. On timeout
    // the thread is neither joined nor freed, and the callers keep the state.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_NotificationWaitLimit);
    while (state.running) {
        if (std::chrono::steady_clock::now() >= limit) {
            Trace("Notification thread of buffer %x still runs",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p_Buffer)));
            return false;
        }
        std::this_thread::yield();
    }
    state.thread.Join();
    return true;
}

// Frees the buffer's notification state: the interface once, the tables, a thread that ended.
void CSoundManager::DropNotifications(SMXBuffer* p_Buffer) {
    if (!p_Buffer->notifications) return;
    // The interface is released only if the thread did not already release and null it on its way
    // out.
    if (p_Buffer->notifications->notify) p_Buffer->notifications->notify->Release();
    p_Buffer->notifications.reset();
}

bool CSoundManager::StopNotifications(SMXBuffer* p_Buffer) {
    ClearError();
    if (!IsBuffer(p_Buffer)) return Fail(SMXERR_ARGUMENT, 1);
    // A buffer without notification state has nothing to stop, so this succeeds.
    if (!p_Buffer->notifications) return true;
    SMXNotifications& state = *p_Buffer->notifications;
    if (state.running) {
        {
            CriticalSectionLock lock(*m_CriticalSection);
            if (!(p_Buffer->flags & SMX_BUFFERFLAG_QUIT)) p_Buffer->flags |= SMX_BUFFERFLAG_QUIT;
            // Signalling the event the thread waits on wakes it at once instead of after its 50 ms
            // slice.
            if (state.current < state.count) state.events[static_cast<std::size_t>(state.current)]->Set();
        }
        // From one of its own callbacks, the thread ends once the callback returns.
        if (state.threadId == CurrentThreadId()) return true;
        // On timeout the state is kept, since the thread may still be using it.
        if (!WaitForNotificationThread(p_Buffer)) return Fail(SMXERR_NOTIFY_POSITIONS, 0);
    }
    DropNotifications(p_Buffer);
    return true;
}

// --- Streams ---------------------------------------------------------------------------------

bool CSoundManager::SetStreamBlocks(std::int32_t p_Count, std::int32_t p_Size) {
    ClearError();
    if (p_Count <= 0) return Fail(SMXERR_ARGUMENT, 1);
    // The product is computed in 64 bits so a large count times a large size cannot wrap below
    // DSBSIZE_MAX.
    if (p_Size <= 0 || static_cast<std::int64_t>(p_Count) * p_Size > static_cast<std::int64_t>(DSBSIZE_MAX))
        return Fail(SMXERR_ARGUMENT, 2);
    m_StreamBlockCount = p_Count;
    m_StreamBlockSize = p_Size;
    return true;
}

void CSoundManager::ResetStreamBlocks() {
    // The defaults give a ring of 32 × 8192 = 262144 bytes.
    m_StreamBlockCount = 32;
    m_StreamBlockSize = 8192;
}

// A ring that will not play: out of the pool, its DirectSound buffer released.
void CSoundManager::DiscardRing(SMXBuffer* p_Ring) {
    const std::int32_t index = PoolIndexOf(p_Ring);
    ReleaseBuffer(p_Ring);
    // A ring not found in the pool (index -1) leaves every pool slot as it is.
    if (index >= 0) m_Pool[static_cast<std::size_t>(index)].reset();
}

bool CSoundManager::OpenStream(const char* p_Name, std::uint32_t p_Flags, SMXStream** p_Stream,
                               SMXInfoCallback p_Info, SMXLoadCallback p_Load, SMXSeekCallback p_Seek,
                               SMXCloseCallback p_Close, void* p_User) {
    ClearError();
    if (!p_Name) return Fail(SMXERR_ARGUMENT, 1);
    if (!p_Stream) return Fail(SMXERR_ARGUMENT, 3);
    // The details follow argument positions: 1 for the name, 3 for the stream pointer and 4 for
    // any missing callback.
    if (!p_Info || !p_Load || !p_Seek || !p_Close) return Fail(SMXERR_ARGUMENT, 4);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    *p_Stream = nullptr;

    // 1. The record and the source.
    std::unique_ptr<SMXStream> stream(new (std::nothrow) SMXStream);
    if (!stream) return Fail(SMXERR_MEMORY, 0);
    std::int32_t total = 0, rate = 0, bits = 0, channels = 0;
    if (!p_Info(p_Name, &total, &rate, &bits, &channels, p_User)) {
        p_Close(p_User);
        return Fail(SMXERR_INFO_CALLBACK, 0);
    }
    // A format the ring cannot have (a rate or channel count of 0 would divide by zero below).
    if (total <= 0 || rate < static_cast<std::int32_t>(DSBFREQUENCY_MIN) ||
        rate > static_cast<std::int32_t>(DSBFREQUENCY_MAX) || (bits != 8 && bits != 16) ||
        (channels != 1 && channels != 2)) {
        p_Close(p_User);
        return Fail(SMXERR_INFO_CALLBACK, 0);
    }

    // 2. Blocks: the manager's, or 32 of about a thirty-second of a second.
    const std::int32_t frame = bits / 8 * channels;
    const std::int32_t bytesPerSecond = frame * rate;
    // For 44100 Hz 16-bit stereo: 176400 bytes/s, (176400 + 31) / 32 = 5513, rounded up to a
    // multiple of 4 gives 5516. A 32-block ring is then 176512 bytes, about one second.
    std::int32_t count = 32, size = ((bytesPerSecond + 31) / 32 + 3) / 4 * 4;
    if (p_Flags & SMX_STREAM_MANAGER_BLOCKS) {
        count = m_StreamBlockCount;
        size = m_StreamBlockSize;
    }
    // The default size is a multiple of 4 and every frame is 1, 2 or 4 bytes, so only manager-set
    // sizes can fail this check.
    if (size % frame != 0) {
        p_Close(p_User);
        return Fail(SMXERR_ARGUMENT, 2);
    }
    const std::int32_t ring = count * size;
    // With the 44100 Hz example this is 176512 × 1000 / 176400 = 1000 ms. OnStreamBlock compares
    // elapsed time against it to detect lag.
    stream->ringDuration = static_cast<std::uint32_t>(static_cast<std::int64_t>(ring) * 1000 /
                                                      static_cast<std::int64_t>(bytesPerSecond));

    // 3. Shorter than the ring: a sample.
    if (total < ring) {
        p_Close(p_User);
        stream->sample = std::make_unique<SMXSample>();
        if (!LoadSample(p_Name, stream->sample.get(), p_Info, p_Load, p_Close, p_User, 0)) return false;
        if (!PlaySample2D(stream->sample.get(), p_Flags & (SMX_PLAY_LOOP | SMX_PLAY_DEFAULTS))) {
            // The play error is saved before FreeSample so that it is the error reported.
            const std::int32_t code = m_ErrorCode, detail = m_ErrorDetail;
            FreeSample(stream->sample.get());
            return Fail(code, detail);
        }
        stream->flags = p_Flags;
        stream->close = p_Close;
        stream->user = p_User;
        *p_Stream = stream.release();
        return true;
    }

    // 4. The ring.
    SMXBuffer* buffer = CreateBuffer(ring, rate, bits, channels, SMX_BUFFER_2D | SMX_BUFFER_NOTIFY);
    if (!buffer) {
        const std::int32_t code = m_ErrorCode, detail = m_ErrorDetail;
        p_Close(p_User);
        return Fail(code, detail);
    }
    buffer->flags |= SMX_BUFFERFLAG_STREAM_RING;
    // Every failure from here on closes the source, takes the ring out of the pool and reports the
    // given error.
    const auto abandon = [&](std::int32_t p_Code, std::int32_t p_Detail) {
        p_Close(p_User);
        DiscardRing(buffer);
        return Fail(p_Code, p_Detail);
    };

    // 5. The first ring of data.
    std::unique_ptr<std::uint8_t[]> first(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(ring)]);
    if (!first) return abandon(SMXERR_MEMORY, 0);
    // The source's current position after the info call is recorded, so a looping stream can seek
    // back to it.
    stream->restart = p_Seek(0, SMX_SEEK_CURRENT, p_User);
    // The first load fills the whole ring. Delivered counts the bytes taken from the source.
    if (!p_Load(first.get(), ring, p_User)) return abandon(SMXERR_STREAM_FIRST_BLOCK, 0);
    stream->delivered = ring;
    stream->total = total;
    stream->blockCount = count;
    stream->blockSize = size;
    stream->flags = p_Flags;
    stream->block.assign(static_cast<std::size_t>(size), 0);

    // 6. A position at the last byte of every block, and one where the data ends.
    std::vector<SMXNotifyPosition> table;
    // Block i's position is its last byte, (i + 1) × size - 1 (5515 for block 0 with 5516-byte
    // blocks). Once play passes it, the block can be refilled.
    for (std::int32_t i = 0; i < count; ++i)
        table.push_back({SMX_NOTIFY_OFFSET, (i + 1) * size - 1, &CSoundManager::OnStreamBlock, stream.get()});
    std::int32_t end = total % ring;
    // passesLeft is the number of full rings. For a total of 400000 with a 176512-byte ring, there
    // are 2 passes and the data ends at 46976.
    stream->passesLeft = total / ring;
    for (std::int32_t i = 0; i < count; ++i) {
        // Two positions in one sample frame would be reached together: the end goes a frame earlier.
        if (end / frame == ((i + 1) * size - 1) / frame) {
            // With 4-byte frames an end of 5514 shares frame 1378 with offset 5515, so it moves to
            // (1378 - 1) × 4 = 5508. A result below 0 becomes 0.
            end = std::max(0, (end / frame - 1) * frame);
            break;
        }
    }
    table.push_back({SMX_NOTIFY_OFFSET, end, &CSoundManager::OnStreamEnd, stream.get()});

    // 7-8. Callbacks, the data into the ring, the notifications, and play.
    stream->ring = buffer;
    stream->info = p_Info;
    stream->load = p_Load;
    stream->seek = p_Seek;
    stream->close = p_Close;
    stream->user = p_User;
    if (!WriteBuffer(buffer, 0, first.get(), static_cast<std::uint32_t>(ring)) ||
        !SetNotifications(buffer, static_cast<std::int32_t>(table.size()), table.data()))
        return abandon(m_ErrorCode, m_ErrorDetail);
    if (p_Flags & SMX_STREAM_LOOP) stream->flags |= SMX_STREAM_LOOPING;
    // This sets the baseline, so the first block callback is not mistaken for a lagging one.
    stream->lastNotification = TimeMilliseconds();
    if (!PlayBuffer(buffer, (p_Flags & SMX_PLAY_DEFAULTS) | SMX_PLAY_LOOP, 0)) {
        const std::int32_t code = m_ErrorCode, detail = m_ErrorDetail;
        // The error pair is saved before StopNotifications clears it.
        StopNotifications(buffer);
        return abandon(code, detail);
    }
    Trace("Streaming file %s : %x", p_Name,
          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(buffer->buffer)));
    *p_Stream = stream.release();
    return true;
}

void CSoundManager::OnStreamBlock(CSoundManager*, SMXBuffer* p_Buffer, std::int32_t p_Offset) {
    SMXNotifications& state = *p_Buffer->notifications;
    // Current still indexes this position, because the thread advances it only after the callback.
    auto* stream = static_cast<SMXStream*>(state.positions[static_cast<std::size_t>(state.current)].user);
    const auto quit = [p_Buffer] { p_Buffer->flags |= SMX_BUFFERFLAG_QUIT; };
    const std::int32_t ring = stream->blockCount * stream->blockSize;

    // More than a ring behind: the events that piled up are stale; play on from this block's end.
    const std::uint32_t now = TimeMilliseconds();
    // Unsigned subtraction keeps the difference right across a counter wrap. Every event except
    // the one at the highest position is reset, and play moves to the byte after this block: 5515
    // becomes 5516, and ring - 1 becomes 0.
    if (now - stream->lastNotification > stream->ringDuration) {
        for (std::size_t i = 0; i + 1 < state.events.size(); ++i)
            state.events[i]->Reset();
        p_Buffer->buffer->SetCurrentPosition(static_cast<std::uint32_t>((p_Offset + 1) % ring));
    }
    stream->lastNotification = now;

    const std::int32_t size = stream->blockSize;
    // This gives the block's first byte: 5515 - 5516 + 1 = 0.
    const std::int32_t start = p_Offset - size + 1;
    // Once all data has been delivered, n is 0 or less and nothing is loaded.
    const std::int32_t n = std::min(size, stream->total - stream->delivered);
    std::uint8_t* block = stream->block.data();
    // A failed load sets quit, which the thread sees at its next check.
    if (n > 0 && !stream->load(block, n, stream->user)) return quit();
    if (n == size) {
        stream->delivered += n;
    } else if (stream->flags & SMX_STREAM_LOOPING) {
        const std::int32_t have = std::max(n, 0);
        stream->seek(stream->restart, SMX_SEEK_START, stream->user);
        if (!stream->load(block + have, size - have, stream->user)) return quit();
        // With 1000 bytes left in a 5516-byte block, 4516 are read after the rewind and delivered
        // becomes 4516.
        stream->delivered = size - have;
    } else {
        // Past the end of the data, silence.
        const std::int32_t have = std::max(n, 0);
        // Delivered stops growing at total, so later blocks are pure silence.
        stream->delivered += have;
        std::memset(block + have, 0, static_cast<std::size_t>(size - have));
    }
    if (!WriteRing(p_Buffer->buffer, static_cast<std::uint32_t>(start), block,
                   static_cast<std::uint32_t>(size)))
        quit();
}

void CSoundManager::OnStreamEnd(CSoundManager*, SMXBuffer* p_Buffer, std::int32_t) {
    SMXNotifications& state = *p_Buffer->notifications;
    auto* stream = static_cast<SMXStream*>(state.positions[static_cast<std::size_t>(state.current)].user);
    // A looping stream never ends at this position.
    if (stream->flags & SMX_STREAM_LOOPING) return;
    // Each pass over the end position counts down. With 2 full rings, the third crossing reaches
    // -1 and stops play right there instead of waiting for the thread's next check.
    if (--stream->passesLeft < 0) {
        p_Buffer->flags |= SMX_BUFFERFLAG_QUIT;
        p_Buffer->buffer->Stop();
    }
}

bool CSoundManager::StopStream(SMXStream* p_Stream) {
    ClearError();
    if (!p_Stream || p_Stream->tag != SMX_TAG_STREAM) return Fail(SMXERR_ARGUMENT, 1);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    if (p_Stream->sample) return StopSample(p_Stream->sample.get());
    if (PoolIndexOf(p_Stream->ring) < 0) return true; // the device was closed under the stream
    return StopBuffer(p_Stream->ring);
}

bool CSoundManager::IsStreamPlaying(SMXStream* p_Stream) {
    ClearError();
    if (!p_Stream || p_Stream->tag != SMX_TAG_STREAM) return Fail(SMXERR_ARGUMENT, 1);
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    if (p_Stream->sample) return IsSamplePlaying(p_Stream->sample.get());
    // A ring no longer in the pool is reported as not playing.
    if (PoolIndexOf(p_Stream->ring) < 0) return false;
    return IsBufferPlaying(p_Stream->ring);
}

bool CSoundManager::SetStreamVolume(SMXStream* p_Stream, std::int32_t p_Volume) {
    ClearError();
    if (!p_Stream || p_Stream->tag != SMX_TAG_STREAM) return Fail(SMXERR_ARGUMENT, 1);
    if (p_Stream->sample) return SetSampleVolume(p_Stream->sample.get(), p_Volume);
    // A ring no longer in the pool is reported as needing the device.
    if (PoolIndexOf(p_Stream->ring) < 0) return Fail(SMXERR_NEEDS_DEVICE, 0);
    return SetBufferVolume(p_Stream->ring, p_Volume);
}

bool CSoundManager::SetStreamFrequency(SMXStream* p_Stream, std::int32_t p_Rate) {
    ClearError();
    if (!p_Stream || p_Stream->tag != SMX_TAG_STREAM) return Fail(SMXERR_ARGUMENT, 1);
    if (p_Stream->sample) return SetSampleFrequency(p_Stream->sample.get(), p_Rate);
    if (PoolIndexOf(p_Stream->ring) < 0) return Fail(SMXERR_NEEDS_DEVICE, 0);
    return SetBufferFrequency(p_Stream->ring, p_Rate);
}

bool CSoundManager::CloseStream(SMXStream* p_Stream) {
    ClearError();
    if (!p_Stream || p_Stream->tag != SMX_TAG_STREAM) return Fail(SMXERR_ARGUMENT, 1);
    if (m_DeviceOpen) StopStream(p_Stream);
    if (p_Stream->sample) {
        // The sample is freed only while its tag still marks a live sample.
        if (p_Stream->sample->tag == SMX_TAG_SAMPLE) FreeSample(p_Stream->sample.get());
    } else if (SMXBuffer* ring = p_Stream->ring; PoolIndexOf(ring) >= 0) {
        if (ring->notifications && ring->notifications->running) {
            {
                CriticalSectionLock lock(*m_CriticalSection);
                SMXNotifications& state = *ring->notifications;
                // The thread is woken and told to quit as in StopNotifications, but without
                // clearing the error pair.
                if (!(ring->flags & SMX_BUFFERFLAG_QUIT)) ring->flags |= SMX_BUFFERFLAG_QUIT;
                if (state.current < state.count) state.events[static_cast<std::size_t>(state.current)]->Set();
            }
            // A thread that does not end keeps the stream, its source and its ring.
            if (!WaitForNotificationThread(ring)) return Fail(SMXERR_NOTIFY_POSITIONS, 0);
        }
        // The source is closed only after the thread has ended, since block callbacks call its
        // load and seek.
        p_Stream->close(p_Stream->user);
        DiscardRing(ring);
    } else {
        // The device was closed under the stream: its ring is gone, its source is still open.
        p_Stream->close(p_Stream->user);
    }
    // The user pointer is released with std::free only when the stream flags ask for it.
    if ((p_Stream->flags & SMX_STREAM_FREE_USER) && p_Stream->user) std::free(p_Stream->user);
    p_Stream->tag = 0;
    delete p_Stream;
    // Any error StopStream set on the way is not reported by a successful close.
    ClearError();
    return true;
}
