// The game's sound service over the sound library and the APC codec.
#include "game/sound/sound.h"
#include "game/sound/sound_testing.h"

#include "framework/transform.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/log.h"
#include "game/kernel/timer.h"
#include "media/sound/apc_codec.h"
#include "media/sound/soundmanager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

CSoundManager KelSound_SoundManager;
bool KelSound_On = false;

namespace {

// What the APC callbacks of one sample need while it loads.
struct LoadState {
    KelFileHandle file = nullptr;
    std::string name;
    std::array<std::uint8_t, ApcHeaderSize> header{};
    std::vector<std::uint8_t> image; // a sound decoded whole: its file, from its info to its decoding
    std::string problem;             // why the header could not be read; empty when it was
};

struct SfxEntry {
    std::uint8_t keep = 0;
    std::int32_t kind = KelSound_KindSfx;
    SMXSample sample;
    LoadState load;
    bool loadFailed = false; // told once, at the load, with its cause: its plays are silent
    // The buffer locked for reading, reserved until the unlock.
    SMXBuffer* lockedBuffer = nullptr;
    std::int32_t lockedBytes = 0;
    void* part1 = nullptr;
    std::uint32_t size1 = 0;
    void* part2 = nullptr;
    std::uint32_t size2 = 0;
};

// What the APC stream callbacks of one music need; they run on the library's notification
// thread too and touch nothing else.
struct StreamState {
    KelFileHandle file = nullptr;
    std::string name;
    // Where the data of a cut music ran out (sample frames decoded, file bytes), noted on the
    // notification thread; the main thread logs it once (-1 until then, and after).
    std::atomic<std::int32_t> cutAtFrame{-1};
    std::int32_t cutFileBytes = 0, cutTotalFrames = 0;
    bool cutNoted = false;
    bool firstBlock = true;
    std::int32_t bytesPerFrame = 4;
    AdpcmStream decoder{};
    std::array<std::uint8_t, ApcHeaderSize> header{};
    std::vector<std::uint8_t> block;
};

enum class Fade { Steady, In, Out };

struct MusicSlot {
    CString name;
    SMXStream* stream = nullptr;
    StreamState state;
    Fade fade = Fade::Steady;
    std::int32_t volume = 0;
};

std::map<CString, std::unique_ptr<SfxEntry>> KelSound_SfxTable;
// The effects loaded once since start-up: one freed after it played (a view animation's sound,
// at each of its cycles) is loaded again without a line in the log each time. A voice is a line
// spoken, logged at each load.
std::set<CString> KelSound_LoggedLoads;
// The sounds whose file did not open since start-up, with why ("" for a file that does not
// exist), and those played without a load: one the scenario asks for at each visit or each cycle
// of an animation logs its absence once, its play the same cause as its load.
std::map<CString, std::string> KelSound_LoggedMissing;
std::set<CString> KelSound_LoggedMissingPlays;
// The effects asked to play while a test records them (KelSound_RecordPlays).
struct {
    bool on = false;
    std::vector<std::string> names;
} KelSound_PlayRecord;
std::unique_ptr<MusicSlot> KelSound_MusicSlots[2]; // current, next
struct {
    CString name;
    bool loop = false;
} KelSound_LastMusic;

constexpr std::int32_t kFadeStep = 5;

std::int32_t Clamp(std::int32_t p_Volume) {
    return std::clamp(p_Volume, 0, 99);
}

// trunc(g x k), g the single-precision 0.01 times the global volume, formed in double.
std::int32_t ScaledVolume(std::int32_t p_Volume) {
    const double global = KelSound_GlobalVolume * static_cast<double>(0.01f);
    return static_cast<std::int32_t>(global * p_Volume);
}

// The music setter rounds the global factor to single precision first.
std::int32_t MusicSetterVolume() {
    const float global = static_cast<float>(KelSound_GlobalVolume * static_cast<double>(0.01f));
    return static_cast<std::int32_t>(static_cast<double>(global) * KelSound_MusicVolume);
}

SfxEntry* Find(const CString& p_Name) {
    const auto found = KelSound_SfxTable.find(p_Name);
    return found == KelSound_SfxTable.end() ? nullptr : found->second.get();
}

void Unlock(SfxEntry& p_Entry) {
    if (!p_Entry.lockedBuffer) return;
    KelSound_SoundManager.UnlockBuffer(p_Entry.lockedBuffer->buffer, p_Entry.part1, p_Entry.size1,
                                       p_Entry.part2, p_Entry.size2);
    p_Entry.lockedBuffer->flags &= ~SMX_BUFFERFLAG_RESERVED;
    p_Entry.lockedBuffer = nullptr;
    p_Entry.lockedBytes = 0;
    p_Entry.part1 = p_Entry.part2 = nullptr;
    p_Entry.size1 = p_Entry.size2 = 0;
}

void FreeEntry(SfxEntry& p_Entry) {
    Unlock(p_Entry);
    KelSound_SoundManager.StopSample(&p_Entry.sample);
    KelSound_SoundManager.FreeSample(&p_Entry.sample);
}

// Logs a cut the music's stream noted, on the main thread where the log is written.
void LogMusicCut(MusicSlot& p_Slot) {
    StreamState& state = p_Slot.state;
    const std::int32_t frame = state.cutAtFrame.exchange(-1);
    if (frame < 0) return;
    KelError_Log("KelSound_AdpcmStreamLoadData(%s) : son coupé (%d octets), %d images sur %d ; la fin reste "
                 "muette.",
                 state.name.c_str(), state.cutFileBytes, frame, state.cutTotalFrames);
}

void DeleteSlot(std::unique_ptr<MusicSlot>& p_Slot) {
    if (!p_Slot) return;
    if (p_Slot->stream) {
        KelSound_SoundManager.StopStream(p_Slot->stream);
        KelSound_SoundManager.CloseStream(p_Slot->stream);
    }
    LogMusicCut(*p_Slot);
    p_Slot.reset();
}

// Why an APC header is refused, by the decoder's code.
std::string HeaderProblem(int p_Code) {
    switch (p_Code) {
    case 13:
        return "ce n'est pas un son APC";
    case 14:
        return "version d'APC inconnue";
    default:
        return "en-tête refusé (code " + std::to_string(p_Code) + ")";
    }
}

// Takes the header from the first bytes of the file (p_FileBytes bytes long): the PCM size and
// format of the sound. On failure p_State.problem says why, for the caller's one line.
int TakeHeader(const std::uint8_t* p_First, std::int64_t p_FileBytes, LoadState& p_State,
               std::int32_t* p_Bytes, std::int32_t* p_Rate, std::int32_t* p_Bits, std::int32_t* p_Channels) {
    if (p_FileBytes < static_cast<std::int64_t>(ApcHeaderSize)) {
        p_State.problem = p_FileBytes <= 0 ? std::string("fichier vide")
                                           : "fichier de " + std::to_string(p_FileBytes) +
                                                 " octets, plus court qu'un en-tête (" +
                                                 std::to_string(ApcHeaderSize) + " octets)";
        return 0;
    }
    std::memcpy(p_State.header.data(), p_First, ApcHeaderSize);
    std::int32_t stereo = 0;
    if (const int code = Adpcm_GetPcmSize(p_State.header.data(), p_Bytes, p_Rate, &stereo)) {
        p_State.problem = HeaderProblem(code);
        return 0;
    }
    *p_Bits = 16;
    *p_Channels = stereo ? 2 : 1;
    return 1;
}

// Opens the data file (unless it is open already) for p_State; false, with p_State.problem, when
// it does not open.
bool OpenFor(const char* p_Name, LoadState& p_State) {
    p_State.name = p_Name;
    p_State.problem.clear();
    if (!p_State.file) p_State.file = KelFile_Open(CString(p_Name), 1);
    if (!p_State.file) p_State.problem = KelFile_LoadProblem(CString(p_Name)).c_str();
    return p_State.file != nullptr;
}

int KelSound_AdpcmInfo(const char* p_Name, std::int32_t* p_Bytes, std::int32_t* p_Rate, std::int32_t* p_Bits,
                       std::int32_t* p_Channels, void* p_User) {
    LoadState& load = static_cast<SfxEntry*>(p_User)->load;
    if (!OpenFor(p_Name, load)) return 0;
    // Decoded whole, so read whole at once: a file too large for a sound is refused from its size
    // before any of it is read.
    const CString problem = KelFile_ReadRest(load.file, platform::FileKind::Sound, load.image);
    KelFile_Close(&load.file);
    if (!problem.IsEmpty()) {
        load.problem = problem.c_str();
        return 0;
    }
    return TakeHeader(load.image.data(), static_cast<std::int64_t>(load.image.size()), load, p_Bytes, p_Rate,
                      p_Bits, p_Channels);
}

// The ADPCM bytes a sound of the header needs after it: one 4-bit code a sample.
std::int64_t ApcDataBytes(const std::array<std::uint8_t, ApcHeaderSize>& p_Header) {
    const ApcHeader header = ApcReadHeader(p_Header.data());
    const std::int64_t samples = std::int64_t{header.frames} * ((header.flags & 1) ? 2 : 1);
    return (samples + 1) / 2;
}

// Decodes the whole file; a file shorter than its header announces leaves the rest silent and
// is logged.
int KelSound_AdpcmLoadData(void* p_Pcm, std::int32_t p_Bytes, void* p_User) {
    LoadState& state = static_cast<SfxEntry*>(p_User)->load;
    const std::vector<std::uint8_t> image = std::move(state.image);
    state.image.clear();
    // Within a sound's bound: the size fits.
    const auto size = static_cast<std::int32_t>(image.size());
    std::memset(p_Pcm, 0, static_cast<std::size_t>(std::max(p_Bytes, 0)));
    Adpcm_DecodeFile(image.data(), image.size(), p_Pcm);
    const std::int64_t wanted = static_cast<std::int64_t>(ApcHeaderSize) + ApcDataBytes(state.header);
    if (size < wanted)
        KelError_Log("KelSound_AdpcmLoadData(%s) : son coupé, %d octets sur %lld ; la fin reste muette.",
                     state.name.c_str(), size, static_cast<long long>(wanted));
    return 1;
}

void KelSound_AdpcmClose(void* p_User) {
    LoadState& state = static_cast<SfxEntry*>(p_User)->load;
    KelFile_Close(&state.file);
    state.image = {};
}

int KelSound_AdpcmStreamInfo(const char* p_Name, std::int32_t* p_Bytes, std::int32_t* p_Rate,
                             std::int32_t* p_Bits, std::int32_t* p_Channels, void* p_User) {
    auto& state = *static_cast<StreamState*>(p_User);
    LoadState load;
    int ok = OpenFor(p_Name, load);
    if (ok) {
        // Streamed: only the header is read now.
        const std::int32_t size = KelFile_GetSize(load.file);
        std::array<std::uint8_t, ApcHeaderSize> first{};
        if (size >= static_cast<std::int32_t>(ApcHeaderSize))
            KelFile_Read(load.file, first.data(), ApcHeaderSize);
        ok = TakeHeader(first.data(), size, load, p_Bytes, p_Rate, p_Bits, p_Channels);
    }
    if (!ok) KelDebug_Log("KelSound_AdpcmStreamInfo(%s) : %s", p_Name, load.problem.c_str());
    state.file = load.file;
    state.name = load.name;
    state.header = load.header;
    if (!ok) return 0;
    state.firstBlock = true;
    state.bytesPerFrame = *p_Bits * *p_Channels / 8;
    return 1;
}

int KelSound_AdpcmStreamLoadData(void* p_Pcm, std::int32_t p_Bytes, void* p_User) {
    auto& state = *static_cast<StreamState*>(p_User);
    const std::int32_t frames = p_Bytes / state.bytesPerFrame;
    if (state.firstBlock) {
        state.firstBlock = false;
        if (Adpcm_InitDecode(state.header.data(), &state.decoder) != 0) {
            KelDebug_Log(
                "BOOL KelSound_AdpcmStreamLoadData(char* p_Datas,int p_Size,void* p_MyDatas) : pb lors "
                "de l'init decode stream.");
            return 0;
        }
    }
    // Never past the file's end: a short read would otherwise hand the decoder stale bytes.
    const std::int32_t position = KelFile_Seek(state.file, 0, 1);
    const std::int32_t left = std::max(KelFile_GetSize(state.file) - position, 0);
    const std::int32_t wanted = std::min(p_Bytes / 4, left);
    if (state.block.size() < static_cast<std::size_t>(p_Bytes / 4)) state.block.resize(p_Bytes / 4);
    if (wanted > 0) KelFile_Read(state.file, state.block.data(), wanted);
    state.decoder.input = state.block.data();
    state.decoder.inputEnd = state.block.data() + wanted;
    std::memset(p_Pcm, 0, static_cast<std::size_t>(p_Bytes));
    auto* out = static_cast<std::int16_t*>(p_Pcm);
    std::int32_t shortfall = 0;
    if (Adpcm_Decode(&out, &state.decoder, frames, &shortfall) != 0) {
        KelDebug_Log("BOOL KelSound_AdpcmStreamLoadData(char* p_Datas,int p_Size,void* p_MyDatas) : pb lors "
                     "du decode stream.");
        return 0;
    }
    // The data ran out before the sound its header announces had ended: a cut file.
    if (shortfall > 0 && state.decoder.framesLeft > 0 && !state.cutNoted) {
        state.cutNoted = true;
        state.cutFileBytes = KelFile_GetSize(state.file);
        state.cutTotalFrames = state.decoder.totalFrames;
        state.cutAtFrame = state.decoder.totalFrames - state.decoder.framesLeft;
    }
    // The library seeks back to the data start when it loops: decode from the header again.
    if (state.decoder.framesLeft <= 0) state.firstBlock = true;
    return 1;
}

std::int32_t KelSound_AdpcmStreamSeek(std::int32_t p_Offset, std::int32_t p_Origin, void* p_User) {
    auto& state = *static_cast<StreamState*>(p_User);
    std::int32_t origin = -1;
    if (p_Origin == SMX_SEEK_START) origin = 0;
    if (p_Origin == SMX_SEEK_CURRENT) origin = 1;
    if (p_Origin == SMX_SEEK_END) origin = 2;
    if (origin < 0) return -1;
    return KelFile_Seek(state.file, p_Offset, origin);
}

void KelSound_AdpcmStreamClose(void* p_User) {
    auto& state = *static_cast<StreamState*>(p_User);
    KelFile_Close(&state.file);
    state.block.clear();
    state.block.shrink_to_fit();
}

void ApplyVolume(MusicSlot& p_Slot) {
    if (p_Slot.stream) KelSound_SoundManager.SetStreamVolume(p_Slot.stream, p_Slot.volume);
}

void FadeIn(MusicSlot& p_Slot) {
    p_Slot.volume += kFadeStep;
    const std::int32_t target = ScaledVolume(KelSound_MusicVolume);
    if (p_Slot.volume >= target) {
        p_Slot.volume = target;
        p_Slot.fade = Fade::Steady;
    }
    ApplyVolume(p_Slot);
}

void FadeOut(MusicSlot& p_Slot) {
    p_Slot.volume -= kFadeStep;
    if (p_Slot.volume <= 0) {
        p_Slot.volume = 0;
        p_Slot.fade = Fade::Steady;
        if (p_Slot.stream) KelSound_SoundManager.StopStream(p_Slot.stream);
    }
    ApplyVolume(p_Slot);
}

} // namespace

std::int32_t KelSound_GetKindVolume(std::int32_t p_Kind) {
    if (p_Kind == KelSound_KindVoice) return ScaledVolume(KelSound_VoicesVolume);
    if (p_Kind == KelSound_KindMusic) return ScaledVolume(KelSound_MusicVolume);
    return ScaledVolume(KelSound_SfxVolume);
}

void KelSound_MainInit() {
    if (!KelSound_SoundManager.Init(SMX_LIBVERSION, 0)) {
        KelError_FatalText(2, "KelSound_MainInit() : SMX_LIBVERSION incorrect");
        return;
    }
    if (KelSound_SoundManager.GetDeviceCount() == 0) {
        KelDebug_Log("void KelSound_MainInit(): pas de device son.");
        return;
    }
    // On only with an open device: a machine whose device fails stays quiet from here on.
    if (!KelSound_SoundManager.SelectDevice(KelDisplay_GetWindowHandle(), KelSound_SoundManager.GetDevice(0),
                                            SMX_DEVICE_3D)) {
        KelDebug_Log("void KelSound_MainInit(): le device son ne s'ouvre pas (%d, %d).",
                     KelSound_SoundManager.GetErrorCode(), KelSound_SoundManager.GetErrorDetail());
        return;
    }
    KelSound_On = true;
    KelSound_SoundManager.SetCoordinateMode(SMX_COORDINATES_NEGATE_Z, nullptr);
    if (Adpcm_Init(ADPCM_LIB_VERSION) != 0) {
        KelError_FatalText(2, "KelSound_MainInit() : ADPCM_LIB_VERSION incorrect");
        return;
    }
    KelSound_SetMusicVolume(KelSound_MusicVolume);
    KelSound_SetSfxVolume(KelSound_SfxVolume);
    KelSound_SetVoicesVolume(KelSound_VoicesVolume);
    KelSound_SetGlobalVolume(KelSound_GlobalVolume);
}

void KelSound_MainClose() {
    for (auto& [name, entry] : KelSound_SfxTable)
        FreeEntry(*entry);
    DeleteSlot(KelSound_MusicSlots[0]);
    DeleteSlot(KelSound_MusicSlots[1]);
    if (KelSound_On) KelSound_SoundManager.CloseDevice();
    // The table and the service start afresh with the next start-up.
    KelSound_SfxTable.clear();
    KelSound_LoggedLoads.clear();
    KelSound_LoggedMissing.clear();
    KelSound_LoggedMissingPlays.clear();
    KelSound_PlayRecord.names.clear();
    KelSound_LastMusic = {};
    KelSound_On = false;
}

void KelSound_Update() {
    if (!KelSound_On || !KelTimer_SoundTick) return;
    KelTimer_SoundTick = 0;
    auto& current = KelSound_MusicSlots[0];
    auto& next = KelSound_MusicSlots[1];
    for (auto& slot : KelSound_MusicSlots)
        if (slot) LogMusicCut(*slot);
    if (current) {
        if (current->fade == Fade::In)
            FadeIn(*current);
        else if (current->fade == Fade::Out)
            FadeOut(*current);
    }
    if (next && next->fade == Fade::In) FadeIn(*next);
    if (current && !KelSound_SoundManager.IsStreamPlaying(current->stream)) {
        DeleteSlot(current);
        current = std::move(next);
    }
    for (auto it = KelSound_SfxTable.begin(); it != KelSound_SfxTable.end();) {
        SfxEntry& entry = *it->second;
        if (entry.keep == 0 && !KelSound_SoundManager.IsSamplePlaying(&entry.sample)) {
            FreeEntry(entry);
            it = KelSound_SfxTable.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

// Why a sound's file was not found: a folder that cannot be read is not a file that is missing.
// The cause logged, "" for a missing file.
std::string LogMissingFile(const char* p_Function, const CString& p_Name) {
    bool missing = false;
    const CString problem = KelFile_LoadProblem(p_Name, &missing);
    if (missing) {
        KelDebug_Log("%s : le fichier %s n'existe pas.", p_Function, p_Name.c_str());
        return {};
    }
    KelDebug_Log("%s : le fichier %s ne peut pas être lu (%s).", p_Function, p_Name.c_str(), problem.c_str());
    return problem.c_str();
}

// A sound played that was never loaded: told once, with the cause its load found.
void LogUnloaded(const CString& p_Name) {
    if (!KelSound_LoggedMissingPlays.insert(p_Name).second) return;
    const auto load = KelSound_LoggedMissing.find(p_Name);
    if (load != KelSound_LoggedMissing.end() && !load->second.empty())
        KelDebug_Log("void KelSound_PlaySfx(const CString& p_Name) : le son %s ne peut pas être lu (%s).",
                     p_Name.c_str(), load->second.c_str());
    else
        KelDebug_Log("void KelSound_PlaySfx(const CString& p_Name) : le son %s n'existe pas.",
                     p_Name.c_str());
}

// The entry a play starts, recorded when plays are; null (a sound never loaded told once) when
// there is nothing to play.
SfxEntry* PlayableEntry(const CString& p_Name) {
    if (!KelSound_On) return nullptr;
    if (KelSound_PlayRecord.on) KelSound_PlayRecord.names.emplace_back(p_Name.c_str());
    SfxEntry* entry = Find(p_Name);
    if (!entry) {
        LogUnloaded(p_Name);
        return nullptr;
    }
    return entry->loadFailed ? nullptr : entry;
}

} // namespace

bool KelSound_LoadSfx(const CString& p_Name, std::int32_t p_Keep, std::int32_t p_Kind) {
    if (!KelSound_On) return false;
    if (p_Name.Length() == 0) {
        KelDebug_Log("KelSound_LoadSfx : Nom de fichier vide");
        return false;
    }
    // A sound loaded already is taken while its file is there; one to load is looked for by the
    // one open that reads it.
    const bool loaded = Find(p_Name) != nullptr;
    KelFileHandle file = loaded ? nullptr : KelFile_Open(p_Name, 1);
    if (loaded ? !KelFile_Exists(p_Name) : file == nullptr) {
        if (!KelSound_LoggedMissing.contains(p_Name))
            KelSound_LoggedMissing[p_Name] = LogMissingFile("KelSound_LoadSfx", p_Name);
        return false;
    }
    if (loaded) return true;
    auto owned = std::make_unique<SfxEntry>();
    SfxEntry& entry = *owned;
    entry.load.file = file;
    entry.keep = static_cast<std::uint8_t>(p_Keep);
    entry.kind = p_Kind;
    KelSound_SfxTable.emplace(p_Name, std::move(owned));
    if (KelSound_SoundManager.LoadSample(p_Name.c_str(), &entry.sample, KelSound_AdpcmInfo,
                                         KelSound_AdpcmLoadData, KelSound_AdpcmClose, &entry, 0)) {
        if (p_Kind == KelSound_KindVoice || KelSound_LoggedLoads.insert(p_Name).second)
            KelDebug_Log("KelSound_LoadSfx(%s) : OK", p_Name.c_str());
    } else {
        entry.loadFailed = true;
        KelDebug_Log("KelSound_LoadSfx(%s) : Not OK (%s)", p_Name.c_str(),
                     entry.load.problem.empty() ? "son vide ou trop long" : entry.load.problem.c_str());
    }
    // A failed info leaves the file open: the close callback runs only after a load.
    KelFile_Close(&entry.load.file);
    entry.load.image = {};
    KelSound_SoundManager.SetSampleVolume(&entry.sample, 0);
    return true;
}

bool KelSound_PlaySfx(const CString& p_Name) {
    SfxEntry* entry = PlayableEntry(p_Name);
    if (!entry) return false;
    KelSound_SoundManager.SetSampleFrequency(&entry->sample, 22050);
    if (!KelSound_SoundManager.PlaySample2D(&entry->sample, 0))
        KelDebug_Log("KelSound_PlaySfx(%s) : Not OK", p_Name.c_str());
    return KelSound_SoundManager.SetSampleVolume(&entry->sample, KelSound_GetKindVolume(entry->kind));
}

bool KelSound_PlaySfx3d(const CString& p_Name, const float* p_Position) {
    SfxEntry* entry = PlayableEntry(p_Name);
    if (!entry) return false;
    SMX3DParams params;
    KelSound_SoundManager.Init3DParams(&params);
    KelSound_SoundManager.Set3DPosition(&params, p_Position[0], 0.0f, p_Position[1]);
    KelSound_SoundManager.Set3DConeOrientation(&params, 0.0f, -1.0f, 0.0f);
    KelSound_SoundManager.Set3DMinDistance(&params, 100.0f);
    KelSound_SoundManager.Set3DParamsForSample(&entry->sample, &params);
    if (!KelSound_SoundManager.PlaySample3D(&entry->sample, &params, 0))
        KelDebug_Log("KelSound_PlaySfx3d(%s) : Not OK", p_Name.c_str());
    return KelSound_SoundManager.SetSampleVolume(&entry->sample, KelSound_GetKindVolume(entry->kind));
}

void KelSound_UpdateListener(const float* p_Position, const CTransform* p_Camera) {
    if (!KelSound_On || !p_Camera) return;
    p_Camera->UpdateWorld();
    const auto place = [&](const CVector3& p_Point) {
        const CVector3 turned = p_Camera->WorldRotation().Rotate(p_Point * p_Camera->WorldScale());
        const CVector3& at = p_Camera->WorldPosition();
        return platform::D3DVECTOR{turned.x + at.x, turned.y + at.y, turned.z + at.z};
    };
    // The camera looks along its +z (x right, y down): a front from -z would face backwards and
    // put whatever is on the camera's right on the listener's left.
    const platform::D3DVECTOR front = place(CVector3(0.0f, 0.0f, 1.0f));
    const platform::D3DVECTOR top = place(CVector3(0.0f, -1.0f, 0.0f));
    KelSound_SoundManager.SetListenerPosition(platform::D3DVECTOR{p_Position[0], 0.0f, p_Position[1]});
    KelSound_SoundManager.SetListenerOrientation(front, top);
    KelSound_SoundManager.CommitListener();
}

void KelSound_StopAllSfx() {
    if (!KelSound_On) return;
    for (auto& [name, entry] : KelSound_SfxTable)
        KelSound_SoundManager.StopSample(&entry->sample);
}

void KelSound_StopSfx(const CString& p_Name) {
    if (!KelSound_On) return;
    if (SfxEntry* entry = Find(p_Name)) KelSound_SoundManager.StopSample(&entry->sample);
}

void KelSound_RemoveSfx(const CString& p_Name) {
    if (!KelSound_On) return;
    const auto found = KelSound_SfxTable.find(p_Name);
    if (found == KelSound_SfxTable.end()) return;
    FreeEntry(*found->second);
    KelSound_SfxTable.erase(found);
    KelDebug_Log("KelSound_RemoveSfx(%s) OK", p_Name.c_str());
}

bool KelSound_IsSfxLoaded(const CString& p_Name) {
    return KelSound_On && Find(p_Name);
}

bool KelSound_IsSfxPlaying(const CString& p_Name) {
    if (!KelSound_On) return false;
    SfxEntry* entry = Find(p_Name);
    return entry && KelSound_SoundManager.IsSamplePlaying(&entry->sample);
}

void KelSound_LockSfxData(const CString& p_Name) {
    if (!KelSound_On) return;
    SfxEntry* entry = Find(p_Name);
    if (!entry) return;
    if (entry->lockedBuffer) {
        KelDebug_Log("void KelSound_LockSfxData(const CString& p_Name) : %s est deja verrouille.",
                     p_Name.c_str());
        return;
    }
    // Reserved, so that no play reuses or recycles it while it is read.
    SMXBuffer* buffer =
        KelSound_SoundManager.GetBufferForSample(&entry->sample, SMX_BUFFER_2D | SMX_BUFFER_RESERVE);
    SMXBufferInfo info{};
    if (!buffer || !KelSound_SoundManager.GetBufferInfo(buffer, &info)) return;
    if (KelSound_SoundManager.LockBuffer(buffer->buffer, 0, info.caps.dwBufferBytes, &entry->part1,
                                         &entry->size1, &entry->part2, &entry->size2, 0) != platform::DS_OK) {
        buffer->flags &= ~SMX_BUFFERFLAG_RESERVED;
        entry->part1 = entry->part2 = nullptr;
        entry->size1 = entry->size2 = 0;
        return;
    }
    entry->lockedBuffer = buffer;
    entry->lockedBytes = static_cast<std::int32_t>(info.caps.dwBufferBytes);
}

void KelSound_GetSfxData(const CString& p_Name, void** p_Data, std::int32_t* p_Size) {
    SfxEntry* entry = KelSound_On ? Find(p_Name) : nullptr;
    *p_Data = entry ? entry->part1 : nullptr;
    *p_Size = entry ? entry->lockedBytes : 0;
}

void KelSound_UnlockSfxData(const CString& p_Name) {
    if (!KelSound_On) return;
    if (SfxEntry* entry = Find(p_Name)) Unlock(*entry);
}

bool KelSound_LoadMusic(const CString& p_Name, bool p_Loop) {
    if (!KelSound_On) return false;
    if (!KelFile_Exists(p_Name)) {
        LogMissingFile("bool KelSound_LoadMusic(const CString& p_Name)", p_Name);
        return false;
    }
    auto& current = KelSound_MusicSlots[0];
    auto& next = KelSound_MusicSlots[1];
    // Already playing or coming: nothing restarts.
    if (KelSound_IsMusic(p_Name)) return true;
    std::unique_ptr<MusicSlot>* slot = nullptr;
    if (!current) {
        DeleteSlot(next);
        slot = &current;
    } else if (!next) {
        slot = &next;
    } else {
        KelError_Log("bool KelSound_LoadMusic(const CString& p_Name) : deux musiques en cours, %s refusee.",
                     p_Name.c_str());
        return false;
    }
    *slot = std::make_unique<MusicSlot>();
    MusicSlot& music = **slot;
    music.name = p_Name;
    music.volume = ScaledVolume(KelSound_MusicVolume);
    if (slot == &next) {
        current->fade = Fade::Out;
        music.fade = Fade::In;
        music.volume = 0;
    }
    KelSound_SoundManager.SetStreamBlocks(64, 8192);
    KelSound_SoundManager.OpenStream(p_Name.c_str(),
                                     SMX_STREAM_MANAGER_BLOCKS | (p_Loop ? SMX_STREAM_LOOP : 0),
                                     &music.stream, KelSound_AdpcmStreamInfo, KelSound_AdpcmStreamLoadData,
                                     KelSound_AdpcmStreamSeek, KelSound_AdpcmStreamClose, &music.state);
    // A stream that did not open leaves its file to us.
    if (!music.stream) KelFile_Close(&music.state.file);
    ApplyVolume(music);
    KelSound_LastMusic.name = p_Name;
    KelSound_LastMusic.loop = p_Loop;
    return true;
}

bool KelSound_PlayLastMusik() {
    // Before any music was asked for (a movie before the game, the intro) there is none to play
    // again, and no file to look for.
    if (!KelSound_On || KelSound_LastMusic.name.IsEmpty() || KelSound_IsMusic(KelSound_LastMusic.name))
        return false;
    KelSound_LoadMusic(KelSound_LastMusic.name, KelSound_LastMusic.loop);
    return true;
}

void KelSound_StopMusic(std::int32_t p_Fade) {
    if (!KelSound_On) return;
    if (p_Fade == 1) {
        for (auto& slot : KelSound_MusicSlots)
            if (slot) slot->fade = Fade::Out;
        return;
    }
    DeleteSlot(KelSound_MusicSlots[0]);
    DeleteSlot(KelSound_MusicSlots[1]);
}

bool KelSound_IsMusic(const CString& p_Name) {
    if (!KelSound_On) return false;
    for (const auto& slot : KelSound_MusicSlots)
        if (slot && slot->name == p_Name) return true;
    return false;
}

void KelSound_SetMusicVolume(std::int32_t p_Volume) {
    KelSound_MusicVolume = Clamp(p_Volume);
    for (auto& slot : KelSound_MusicSlots) {
        if (!slot) continue;
        slot->volume = MusicSetterVolume();
        ApplyVolume(*slot);
    }
}

void KelSound_SetSfxVolume(std::int32_t p_Volume) {
    KelSound_SfxVolume = Clamp(p_Volume);
}

void KelSound_SetVoicesVolume(std::int32_t p_Volume) {
    KelSound_VoicesVolume = Clamp(p_Volume);
}

void KelSound_SetGlobalVolume(std::int32_t p_Volume) {
    KelSound_GlobalVolume = Clamp(p_Volume);
    KelSound_SetMusicVolume(KelSound_MusicVolume);
}

std::int32_t KelSound_GetMusicSlotVolume(std::int32_t p_Slot) {
    const auto& slot = KelSound_MusicSlots[p_Slot & 1];
    return slot ? slot->volume : -1;
}

CString KelSound_GetMusicSlotName(std::int32_t p_Slot) {
    const auto& slot = KelSound_MusicSlots[p_Slot & 1];
    return slot ? slot->name : CString();
}

void KelSound_RecordPlays(bool p_On) {
    KelSound_PlayRecord.on = p_On;
    KelSound_PlayRecord.names.clear();
}

std::vector<std::string> KelSound_RecordedPlays() {
    return KelSound_PlayRecord.names;
}
