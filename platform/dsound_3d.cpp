// The DirectSound stand-in's 3D side: 3D buffers, the listener with immediate and deferred
// settings, and the spatialisation that turns them into side gains for the mixer.
#include "platform/dsound.h"

#include "platform/dsound_mixer.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

struct Vec {
    float x, y, z;
};

Vec From(const D3DVECTOR& p_V) {
    return {p_V.x, p_V.y, p_V.z};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
float Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(Vec a) {
    return std::sqrt(Dot(a, a));
}
// Left-handed: Cross(top, front) points to the right.
Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Finite(const D3DVECTOR& p_V) {
    return std::isfinite(p_V.x) && std::isfinite(p_V.y) && std::isfinite(p_V.z);
}

// The listener's right-hand axis, from its front and its top made perpendicular to the front.
Vec RightAxis(const DS3DLISTENER& p_Listener) {
    // Normalises the front, then removes from the top its part along the front so that up is
    // perpendicular to it. For example, front (0,0,1) and top (0,1,0) give up (0,1,0) and right
    // (1,0,0). ValidListener rejects zero or parallel front and top, so neither division is by
    // zero.
    const Vec front = From(p_Listener.vOrientFront) * (1.0f / Length(From(p_Listener.vOrientFront)));
    const Vec top = From(p_Listener.vOrientTop);
    const Vec up = top - front * Dot(top, front);
    const Vec right = Cross(up, front);
    return right * (1.0f / Length(right));
}

// Attenuation of the cone, in hundredths of a decibel, for a listener at p_ToListener from the
// sound.
float ConeAttenuation(const DS3DBUFFER& p_Params, Vec p_ToListener) {
    // Both openings at 360 degrees mean there is no cone, so nothing is attenuated.
    if (p_Params.dwInsideConeAngle >= 360 && p_Params.dwOutsideConeAngle >= 360) return 0.0f;
    const Vec axis = From(p_Params.vConeOrientation);
    const float lengths = Length(axis) * Length(p_ToListener);
    // A zero cone axis, or a listener at the sound's own position, gives no direction and no
    // attenuation.
    if (lengths <= 0.0f) return 0.0f;
    const float cosine = std::clamp(Dot(axis, p_ToListener) / lengths, -1.0f, 1.0f);
    // The cone angles are whole openings: compare with twice the angle off the axis.
    const float angle = 2.0f * std::acos(cosine) * 180.0f / 3.14159265f;
    const float inside = static_cast<float>(p_Params.dwInsideConeAngle);
    const float outside = static_cast<float>(p_Params.dwOutsideConeAngle);
    const float outsideVolume = static_cast<float>(p_Params.lConeOutsideVolume);
    if (angle <= inside) return 0.0f;
    // The outside <= inside test keeps the interpolation below from dividing by zero when the two
    // openings are equal.
    if (angle >= outside || outside <= inside) return outsideVolume;
    return outsideVolume * (angle - inside) / (outside - inside);
}

bool ValidBuffer3D(const DS3DBUFFER& p_Params) {
    // Cone openings must lie in 0..360 with inside not above outside. The outside volume must be
    // in the DSBVOLUME range. Distances must be finite and ordered from 0 upward. Every vector
    // must be finite.
    return p_Params.dwSize == kDS3DBufferSize && p_Params.dwInsideConeAngle <= 360 &&
           p_Params.dwOutsideConeAngle <= 360 && p_Params.dwInsideConeAngle <= p_Params.dwOutsideConeAngle &&
           p_Params.lConeOutsideVolume >= DSBVOLUME_MIN && p_Params.lConeOutsideVolume <= DSBVOLUME_MAX &&
           std::isfinite(p_Params.flMinDistance) && std::isfinite(p_Params.flMaxDistance) &&
           p_Params.flMinDistance >= 0.0f && p_Params.flMaxDistance >= p_Params.flMinDistance &&
           p_Params.dwMode <= DS3DMODE_DISABLE && Finite(p_Params.vPosition) && Finite(p_Params.vVelocity) &&
           Finite(p_Params.vConeOrientation);
}

bool ValidListener(const DS3DLISTENER& p_Params) {
    if (p_Params.dwSize != kDS3DListenerSize || !Finite(p_Params.vPosition) || !Finite(p_Params.vVelocity) ||
        !Finite(p_Params.vOrientFront) || !Finite(p_Params.vOrientTop))
        return false;
    const Vec front = From(p_Params.vOrientFront), top = From(p_Params.vOrientTop);
    if (Length(front) <= 0.0f || Length(top) <= 0.0f) return false;
    // Requires front and top to be more than barely non-parallel (the sine of their angle above
    // 1e-6), so RightAxis gets a usable up and right.
    return Length(Cross(top, front)) > 1e-6f * Length(front) * Length(top);
}

} // namespace

// Scales the caller's left and right gains in place for distance, cone and side. A disabled 3D
// mode leaves them untouched.
void Spatialise(const SoundBufferState& p_State, float& p_Left, float& p_Right) {
    const DS3DBUFFER& sound = p_State.params3D;
    if (sound.dwMode == DS3DMODE_DISABLE) return;
    const DS3DLISTENER& listener = p_State.device->listener;
    // Head-relative positions are already in the listener's axes (x to its right).
    const bool relative = sound.dwMode == DS3DMODE_HEADRELATIVE;
    const Vec offset = relative ? From(sound.vPosition) : From(sound.vPosition) - From(listener.vPosition);
    const float distance = Length(offset);
    const float side = relative ? offset.x : Dot(offset, RightAxis(listener));

    float gain = 1.0f;
    const float minimum = sound.flMinDistance;
    // Beyond the maximum distance the sound is muted only with DSBCAPS_MUTE3DATMAXDISTANCE.
    // Otherwise the distance is clamped to the maximum, so the gain stops falling there.
    if (distance > sound.flMaxDistance && (p_State.flags & DSBCAPS_MUTE3DATMAXDISTANCE)) {
        gain = 0.0f;
    } else if (distance > minimum) {
        const float far = std::min(distance, sound.flMaxDistance);
        const float rolloff = listener.flRolloffFactor;
        // Example: minimum 1, rolloff 1 and distance 4 give 1 / (1 + 3) = 0.25.
        gain = minimum / (minimum + rolloff * (far - minimum));
    }
    // The offset runs from listener to sound, so it is negated to get the direction from the sound
    // towards the listener. The negative hundredths become a factor, so -2000 gives 0.1.
    gain *= AttenuationGain(static_cast<std::int32_t>(ConeAttenuation(sound, offset * -1.0f)));

    // The pan is the share of the distance lying along the listener's right. A sound fully to the
    // right gives pan 1, silencing the left; pan 0.5 halves the left.
    const float pan = distance > 0.0f ? std::clamp(side / distance, -1.0f, 1.0f) : 0.0f;
    p_Left *= gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
    p_Right *= gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
}

// --- Interfaces of a buffer ------------------------------------------------------------------

HRESULT IDirectSoundBuffer::Get3DBuffer(IDirectSound3DBuffer** p_Out) {
    if (!p_Out) return DSERR_INVALIDPARAM;
    *p_Out = nullptr;
    // Only a secondary buffer created with DSBCAPS_CTRL3D has a 3D buffer; the primary gives the
    // listener instead.
    if (m_State->primary || !(m_State->flags & DSBCAPS_CTRL3D)) return DSERR_NOINTERFACE;
    if (HRESULT hr = InjectedFailure(DSCall::Get3DBuffer); hr != DS_OK) return hr;
    *p_Out = new IDirectSound3DBuffer(this);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetListener(IDirectSound3DListener** p_Out) {
    if (!p_Out) return DSERR_INVALIDPARAM;
    *p_Out = nullptr;
    if (!m_State->primary || !(m_State->flags & DSBCAPS_CTRL3D)) return DSERR_NOINTERFACE;
    if (HRESULT hr = InjectedFailure(DSCall::GetListener); hr != DS_OK) return hr;
    *p_Out = new IDirectSound3DListener(this);
    return DS_OK;
}

// --- 3D buffer -------------------------------------------------------------------------------

IDirectSound3DBuffer::IDirectSound3DBuffer(IDirectSoundBuffer* p_Buffer) : m_Buffer(p_Buffer) {
    // Keeps the buffer alive for as long as this interface exists; the destructor gives the
    // reference back.
    m_Buffer->AddRef();
}

IDirectSound3DBuffer::~IDirectSound3DBuffer() {
    m_Buffer->Release();
}

HRESULT IDirectSound3DBuffer::GetAllParameters(DS3DBUFFER* p_Params) {
    if (!p_Params || p_Params->dwSize != kDS3DBufferSize) return DSERR_INVALIDPARAM;
    // The mixer's lock is taken because the mixing side reads the same state.
    std::lock_guard lock(MixerMutex());
    *p_Params = m_Buffer->State().params3D;
    return DS_OK;
}

HRESULT IDirectSound3DBuffer::SetAllParameters(const DS3DBUFFER* p_Params, std::uint32_t p_Apply) {
    if (!p_Params || !ValidBuffer3D(*p_Params) || p_Apply > DS3D_DEFERRED) return DSERR_INVALIDPARAM;
    if (HRESULT hr = InjectedFailure(DSCall::Set3DParameters); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    SoundBufferState& state = m_Buffer->State();
    // A deferred set is only stored. Gains stay as they are until CommitDeferredSettings applies
    // it.
    if (p_Apply == DS3D_DEFERRED) {
        state.deferred3D = *p_Params;
        return DS_OK;
    }
    state.params3D = *p_Params;
    // An immediate set drops any pending deferred one, so a later commit cannot overwrite it with
    // older values.
    state.deferred3D.reset();
    // Recomputes this buffer's side gains from the new position, distances and cone.
    ComputeGains(state);
    return DS_OK;
}

// --- Listener --------------------------------------------------------------------------------

IDirectSound3DListener::IDirectSound3DListener(IDirectSoundBuffer* p_Primary) : m_Primary(p_Primary) {
    m_Primary->AddRef();
}

IDirectSound3DListener::~IDirectSound3DListener() {
    m_Primary->Release();
}

HRESULT IDirectSound3DListener::GetAllParameters(DS3DLISTENER* p_Params) {
    if (!p_Params || p_Params->dwSize != kDS3DListenerSize) return DSERR_INVALIDPARAM;
    std::lock_guard lock(MixerMutex());
    *p_Params = m_Primary->State().device->listener;
    return DS_OK;
}

HRESULT IDirectSound3DListener::SetAllParameters(const DS3DLISTENER* p_Params, std::uint32_t p_Apply) {
    if (!p_Params || !ValidListener(*p_Params) || p_Apply > DS3D_DEFERRED) return DSERR_INVALIDPARAM;
    if (HRESULT hr = InjectedFailure(DSCall::SetListenerParameters); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    // The listener lives in state shared by every buffer of the device.
    SoundDeviceShared& device = *m_Primary->State().device;
    if (p_Apply == DS3D_DEFERRED) {
        device.deferredListener = *p_Params;
        return DS_OK;
    }
    device.listener = *p_Params;
    device.deferredListener.reset();
    // A listener change affects every buffer of the device, so all of their gains are recomputed.
    ComputeDeviceGains(&device);
    return DS_OK;
}

HRESULT IDirectSound3DListener::CommitDeferredSettings() {
    if (HRESULT hr = InjectedFailure(DSCall::CommitDeferredSettings); hr != DS_OK) return hr;
    std::lock_guard lock(MixerMutex());
    SoundDeviceShared& device = *m_Primary->State().device;
    // The listener is applied before the buffers' deferred parameters, and gains are computed once
    // after both, so each gain sees the new listener and positions together.
    if (device.deferredListener) {
        device.listener = *device.deferredListener;
        device.deferredListener.reset();
    }
    ApplyDeferred3D(&device);
    ComputeDeviceGains(&device);
    return DS_OK;
}

} // namespace platform
