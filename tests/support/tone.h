// Measuring the pitch of captured audio: the frequency of the strongest tone near an expected one.
#pragma once

#include <cstddef>
#include <vector>

namespace testing_support {

// The frequency (Hz) of the strongest tone within 10% of p_Near in the samples [p_From, p_To) of
// a mono signal at 22050 Hz: a Hann-windowed DFT scanned in 0.5 Hz steps, then in 0.01 Hz steps
// around the best. The range is cut to the signal; p_Near when nothing is left of it.
double PeakHertz(const std::vector<double>& p_Signal, std::size_t p_From, std::size_t p_To, double p_Near);

} // namespace testing_support
