// The sound manager's 3D side: coordinate conversion, the listener, 3D parameter records, 3D
// playback, and software 3D, which turns the geometry into the volume and pan of a 2D buffer.
#include "media/sound/soundmanager.h"

#include <cmath>

using namespace platform;

namespace {

// Flips the sign of z in place, so (1, 2, 3) becomes (1, 2, -3). SetCoordinateMode installs it for
// SMX_COORDINATES_NEGATE_Z.
void NegateZ(D3DVECTOR* p_Vector) {
    p_Vector->z = -p_Vector->z;
}

// Truncation toward zero of a value already within the range of its setter; not a number is 0.
std::int32_t Truncate(float p_Value, std::int32_t p_Low, std::int32_t p_High) {
    // NaN compares unequal to itself, so it is caught here. Every comparison below would be false
    // for it, and the cast would then run on it.
    if (!(p_Value == p_Value)) return 0;
    // A value at or beyond either bound takes that bound. Inside the range the cast drops the
    // fraction: for the pan range, -250.0 gives -100 and 37.9 gives 37.
    if (p_Value <= static_cast<float>(p_Low)) return p_Low;
    if (p_Value >= static_cast<float>(p_High)) return p_High;
    return static_cast<std::int32_t>(p_Value);
}

} // namespace

// Applies in place the conversion that SetCoordinateMode chose. When no conversion is installed,
// the vector stays as given.
void CSoundManager::Convert(D3DVECTOR& p_Vector) const {
    if (m_Conversion) m_Conversion(&p_Vector);
}

// An open device (-1060) opened with 3D (-1320) and, when asked, its listener (-1390).
bool CSoundManager::Needs3D(bool p_Listener) {
    // The checks run in this order, so a closed device reports only the device error, even when 3D
    // was not asked for either.
    if (!m_DeviceOpen) return Fail(SMXERR_NEEDS_DEVICE, 0);
    if (!(m_DeviceFlags & SMX_DEVICE_3D)) return Fail(SMXERR_NEEDS_3D, 0);
    if (p_Listener && !m_Listener.listener) return Fail(SMXERR_NO_LISTENER, 0);
    return true;
}

// --- The listener and the 3D interfaces of buffers ---------------------------------------------

bool CSoundManager::OpenListener() {
    // A listener already obtained is kept, and nothing is sent again. When GetListener fails, the
    // pointer is nulled so that Needs3D(true) keeps failing, and no error code is set here.
    if (m_Listener.listener) return true;
    if (m_Primary->GetListener(&m_Listener.listener) != DS_OK) {
        m_Listener.listener = nullptr;
        return false;
    }
    // Hands the cached m_Listener.params to the new listener. CommitListener needs the listener
    // that was just stored, and it sends only when m_ListenerChanged is set; in software 3D it
    // recomputes the buffers instead.
    return CommitListener();
}

// After this call, Needs3D(true) fails with SMXERR_NO_LISTENER until OpenListener runs again.
void CSoundManager::CloseListener() {
    if (m_Listener.listener) m_Listener.listener->Release();
    m_Listener.listener = nullptr;
}

// The record's buffer3D is what Is3DBuffer tests. On failure it is nulled and the HRESULT is kept
// as the error detail.
bool CSoundManager::Open3DBuffer(SMXBuffer* p_Record, IDirectSoundBuffer* p_From) {
    if (const HRESULT hr = p_From->Get3DBuffer(&p_Record->buffer3D); hr != DS_OK) {
        p_Record->buffer3D = nullptr;
        return Fail(SMXERR_3D_INTERFACE, hr);
    }
    return true;
}

// A record counts as 3D only by holding a 3D interface. Software-3D records are 2D buffers and
// answer false here, which is how BufferMatches tells them apart.
bool CSoundManager::Is3DBuffer(const SMXBuffer& p_Record) const {
    return p_Record.buffer3D != nullptr;
}

// Nulling after Release makes a second call do nothing.
void CSoundManager::Release3DBuffer(SMXBuffer* p_Record) {
    if (p_Record->buffer3D) p_Record->buffer3D->Release();
    p_Record->buffer3D = nullptr;
}

// Zeroes every listener parameter, then faces +z with +y up. The tag marks the record as the
// listener's. Nothing is sent to DirectSound, and m_ListenerChanged is left alone.
void CSoundManager::ResetListener() {
    m_Listener.tag = SMX_TAG_LISTENER;
    m_Listener.params = DS3DLISTENER{};
    m_Listener.params.vOrientFront = {0.0f, 0.0f, 1.0f};
    m_Listener.params.vOrientTop = {0.0f, 1.0f, 0.0f};
}

// The mode decides what Convert does to every later position and orientation; values already
// stored are not converted again. A custom mode without a function fails with detail 2 and keeps
// the old mode. Any other mode value leaves vectors as given.
bool CSoundManager::SetCoordinateMode(std::int32_t p_Mode, SMXCoordinateConversion p_Conversion) {
    ClearError();
    if (p_Mode == SMX_COORDINATES_CUSTOM && !p_Conversion) return Fail(SMXERR_ARGUMENT, 2);
    m_CoordinateMode = p_Mode;
    m_Conversion = p_Mode == SMX_COORDINATES_NEGATE_Z ? NegateZ
                   : p_Mode == SMX_COORDINATES_CUSTOM ? p_Conversion
                                                      : nullptr;
    return true;
}

bool CSoundManager::SetListenerPosition(const D3DVECTOR& p_Position) {
    ClearError();
    if (!Needs3D(true)) return false;
    // Stores the converted copy and only marks it changed. In hardware 3D, DirectSound sees it at
    // the next CommitListener, which PlaySample3D calls before playing.
    m_Listener.params.vPosition = p_Position;
    Convert(m_Listener.params.vPosition);
    m_ListenerChanged = 1;
    return true;
}

bool CSoundManager::SetListenerOrientation(const D3DVECTOR& p_Front, const D3DVECTOR& p_Top) {
    ClearError();
    if (!Needs3D(true)) return false;
    m_Listener.params.vOrientFront = p_Front;
    m_Listener.params.vOrientTop = p_Top;
    // Each vector is converted on its own. Under NEGATE_Z a front of (0, 0, 1) becomes (0, 0, -1),
    // while the top (0, 1, 0) stays.
    Convert(m_Listener.params.vOrientFront);
    Convert(m_Listener.params.vOrientTop);
    m_ListenerChanged = 1;
    return true;
}

bool CSoundManager::CommitListener() {
    ClearError();
    if (!Needs3D(true)) return false;
    // Software 3D does no DirectSound listener work. On every call, changed or not, it recomputes
    // the volume and pan of each software-3D buffer from the new listener.
    if (IsSoftware3D()) {
        UpdateSoftware3D();
        return true;
    }
    // Hardware 3D sends once per change: the flag is cleared only after the parameters have been
    // handed over.
    if (!m_ListenerChanged) return true;
    // What DirectSound answers is not examined: an orientation it refuses keeps the former one.
    m_Listener.listener->SetAllParameters(&m_Listener.params, DS3D_IMMEDIATE);
    m_ListenerChanged = 0;
    return true;
}

// --- 3D parameter records ------------------------------------------------------------------

bool CSoundManager::Init3DParams(SMX3DParams* p_Params) {
    // Needs a device opened with 3D, but no listener. The defaults are no cone (both angles 360,
    // no outside attenuation), a minimum distance of 1, a maximum of 1e9 and normal mode. Position
    // and velocity are zero from the value-initialisation. The tag is what every other 3D setter
    // checks.
    ClearError();
    if (!p_Params) return Fail(SMXERR_ARGUMENT, 1);
    if (!Needs3D(false)) return false;
    p_Params->tag = SMX_TAG_3DPARAMS;
    DS3DBUFFER& params = p_Params->params;
    params = DS3DBUFFER{};
    params.vConeOrientation = {0.0f, 0.0f, 0.0f};
    params.dwInsideConeAngle = params.dwOutsideConeAngle = 360;
    params.lConeOutsideVolume = 0;
    params.flMinDistance = 1.0f;
    params.flMaxDistance = 1000000000.0f;
    params.dwMode = DS3DMODE_NORMAL;
    return true;
}

bool CSoundManager::Set3DPosition(SMX3DParams* p_Params, float p_X, float p_Y, float p_Z) {
    ClearError();
    // A record that Init3DParams never tagged fails with detail 1 before anything is written.
    if (!p_Params || p_Params->tag != SMX_TAG_3DPARAMS) return Fail(SMXERR_ARGUMENT, 1);
    if (!Needs3D(false)) return false;
    p_Params->params.vPosition = {p_X, p_Y, p_Z};
    // The conversion happens here, when the value is stored; Apply3DParams later passes the stored
    // vector on unchanged.
    Convert(p_Params->params.vPosition);
    return true;
}

bool CSoundManager::Set3DConeOrientation(SMX3DParams* p_Params, float p_X, float p_Y, float p_Z) {
    ClearError();
    if (!p_Params || p_Params->tag != SMX_TAG_3DPARAMS) return Fail(SMXERR_ARGUMENT, 1);
    if (!Needs3D(false)) return false;
    p_Params->params.vConeOrientation = {p_X, p_Y, p_Z};
    Convert(p_Params->params.vConeOrientation);
    return true;
}

// The distance is not range-checked here. In hardware 3D, DirectSound may refuse it in
// Apply3DParams; in software 3D it goes straight into the volume formula.
bool CSoundManager::Set3DMinDistance(SMX3DParams* p_Params, float p_Distance) {
    ClearError();
    if (!p_Params || p_Params->tag != SMX_TAG_3DPARAMS) return Fail(SMXERR_ARGUMENT, 1);
    if (!Needs3D(false)) return false;
    p_Params->params.flMinDistance = p_Distance;
    return true;
}

// --- 3D playback -----------------------------------------------------------------------------

bool CSoundManager::Apply3DParams(SMXBuffer* p_Buffer, SMX3DParams* p_Params) {
    ClearError();
    // The buffer is checked first (detail 1), then the record (detail 2), then the device.
    if (!IsBuffer(p_Buffer) || !p_Buffer->buffer) return Fail(SMXERR_ARGUMENT, 1);
    if (!p_Params || p_Params->tag != SMX_TAG_3DPARAMS) return Fail(SMXERR_ARGUMENT, 2);
    if (!Needs3D(false)) return false;
    // Software 3D copies the record into the buffer. Later edits to the caller's record have no
    // effect until it is applied again, and UpdateSoftware3D reuses this copy when the listener
    // moves.
    if (IsSoftware3D()) {
        p_Buffer->software3D = *p_Params;
        ApplySoftware3D(p_Buffer);
        return true;
    }
    // On the hardware path a record without a 3D interface fails as a bad buffer argument.
    if (!p_Buffer->buffer3D) return Fail(SMXERR_ARGUMENT, 1);
    // DirectSound refuses parameters it cannot use (a maximum below the minimum, for one).
    if (const HRESULT hr = p_Buffer->buffer3D->SetAllParameters(&p_Params->params, DS3D_IMMEDIATE);
        hr != DS_OK)
        return Fail(hr == DSERR_INVALIDPARAM ? SMXERR_ARGUMENT : SMXERR_3D_INTERFACE,
                    hr == DSERR_INVALIDPARAM ? 2 : hr);
    return true;
}

bool CSoundManager::Set3DParamsForSample(SMXSample* p_Sample, SMX3DParams* p_Params) {
    ClearError();
    if (!IsSample(p_Sample)) return Fail(SMXERR_ARGUMENT, 1);
    if (!p_Params || p_Params->tag != SMX_TAG_3DPARAMS) return Fail(SMXERR_ARGUMENT, 2);
    if (!Needs3D(false)) return false;
    // Walks the sample's pool indices. Holes (-1 gives null), records without a buffer and records
    // now owned by another sample are skipped.
    for (const std::int32_t index : p_Sample->buffers) {
        SMXBuffer* buffer = GetPoolBuffer(index);
        if (!buffer || !buffer->buffer || buffer->sample != p_Sample) continue;
        // A buffer that is not 3D ends the walk without an error code.
        if (!buffer->buffer3D && !(buffer->flags & SMX_BUFFERFLAG_SOFTWARE3D)) return false;
        // Stops at the first failure; buffers earlier in the list keep the new parameters.
        if (!Apply3DParams(buffer, p_Params)) return false;
    }
    return true;
}

bool CSoundManager::PlaySample3D(SMXSample* p_Sample, SMX3DParams* p_Params, std::uint32_t p_PlayFlags) {
    ClearError();
    if (!IsSample(p_Sample)) return Fail(SMXERR_ARGUMENT, 1);
    if (!p_Params || p_Params->tag != SMX_TAG_3DPARAMS) return Fail(SMXERR_ARGUMENT, 2);
    if (!Needs3D(false)) return false;
    Trace("Playing 3D sound %s", p_Sample->name.c_str());
    // Hardware 3D asks for a buffer with a 3D interface. Software 3D asks for a 2D buffer carrying
    // the software-3D flag, and BufferMatches pairs that request only with records that have the
    // flag.
    const bool software = IsSoftware3D();
    SMXBuffer* buffer =
        GetBufferForSample(p_Sample, software ? SMX_BUFFER_2D | SMX_BUFFER_SOFTWARE3D : SMX_BUFFER_3D);
    if (!buffer) return false;
    // The parameters go in before Play, so in software 3D the volume and pan are already computed
    // when the sound starts.
    if (!Apply3DParams(buffer, p_Params)) return false;
    // Sends pending listener changes, or in software 3D recomputes every software buffer. Its
    // answer is not checked, so a device without a listener still plays the sound.
    CommitListener();
    // In software 3D the volume and pan just computed stay.
    if (!PlayBuffer(buffer, p_PlayFlags, software ? SMX_KEEP_PAN | SMX_KEEP_VOLUME : 0)) return false;
    Trace("Playing DS 3D sound buffer at %x. Sound instance=%d",
          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(buffer->buffer)), PoolIndexOf(buffer));
    return true;
}

// --- Software 3D -----------------------------------------------------------------------------

void CSoundManager::ApplySoftware3D(SMXBuffer* p_Buffer) {
    // Worked case: listener at the origin facing (0, 0, 1), sound at (3, 0, 4). Then dx = 3 and dz
    // = 4, distance 5, side = (0*4 - 1*3)/1 = -3, facing = -(0*3 + 1*4)/5 = -0.8 (not behind).
    // With min 1 and max 1e9, volume = 100/5 = 20 and pan = -100*(-3)/5 = 60.
    const DS3DBUFFER& sound = p_Buffer->software3D.params;
    const DS3DLISTENER& listener = m_Listener.params;
    const float dx = sound.vPosition.x - listener.vPosition.x;
    const float dy = sound.vPosition.y - listener.vPosition.y;
    const float dz = sound.vPosition.z - listener.vPosition.z;
    float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A sound exactly at the listener would divide by zero in facing and pan. The tiny distance
    // keeps both finite, and side is 0 there, so pan is 0.
    if (distance == 0.0f) distance = 0.00005f;
    const float frontX = listener.vOrientFront.x, fz = listener.vOrientFront.z;
    // Only the x-z part of the front counts. A front with neither x nor z gets x = 1 for the side,
    // so length is never 0.
    const float fx = frontX == 0.0f && fz == 0.0f ? 1.0f : frontX;
    const float length = std::sqrt(fx * fx + fz * fz);
    // The x-z cross product of front and offset, divided by the front's length: the sound's signed
    // offset to the side.
    const float side = (fx * dz - fz * dx) / length;
    // The front's own x: a front with no horizontal part faces nothing.
    const float facing = -(frontX * dx + fz * dz) / (length * distance);

    // The volume is 100 inside the minimum distance, min*100/distance up to the maximum, and holds
    // the maximum-distance value beyond it. For example, with min 1 and max 10, a distance of 4
    // gives 25, and any distance of 10 or more gives 10. A maximum of 0 silences everything at or
    // past the minimum.
    float volume;
    if (distance < sound.flMinDistance)
        volume = 100.0f;
    else if (distance < sound.flMaxDistance)
        volume = sound.flMinDistance * 100.0f / distance;
    else if (sound.flMaxDistance != 0.0f)
        volume = sound.flMinDistance * 100.0f / sound.flMaxDistance;
    else
        volume = 0.0f;
    if (facing > 0.0f) volume *= 0.95f; // behind the listener
    // The side offset as a percentage of the distance. Facing +z, a sound at (5, 0, 0) gives side
    // -5 and pan 100; a sound straight ahead gives 0.
    const float pan = -100.0f * side / distance;
    // Both values are clamped into the setters' ranges. The setters' results are not examined.
    SetBufferVolume(p_Buffer, Truncate(volume, 0, 100));
    SetBufferPan(p_Buffer, Truncate(pan, -100, 100));
}

void CSoundManager::UpdateSoftware3D() {
    // Recomputes each live pool record flagged for software 3D from the parameter copy
    // Apply3DParams left in it and the current listener.
    for (auto& record : m_Pool)
        if (record && record->buffer && (record->flags & SMX_BUFFERFLAG_SOFTWARE3D))
            ApplySoftware3D(record.get());
}
