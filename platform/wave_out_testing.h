// What tests change and read of the wave output stand-in: failures of its calls, a reset and the
// devices open.
#pragma once

#include "platform/wave_out.h"

namespace platform {

// The next p_Times calls answer p_Result and do nothing.
enum class WaveCall { Open, PrepareHeader, Write, Count };
void FailWaveOutCall(WaveCall p_Call, MMRESULT p_Result, int p_Times = 1);
void ResetWaveOutStandIn();
// Wave devices open.
int LiveWaveOutDevices();

} // namespace platform
