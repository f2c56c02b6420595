/*
 * Measures the slice's power at one trial frequency at a time and keeps the strongest. The search
 * runs coarse and then fine, so its cost is the sample count times the number of trial
 * frequencies, with no full transform.
 */
#include "tests/support/tone.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace testing_support {

double PeakHertz(const std::vector<double>& p_Signal, std::size_t p_From, std::size_t p_To, double p_Near) {
    p_To = std::min(p_To, p_Signal.size());
    if (p_From >= p_To) return p_Near;
    const std::size_t n = p_To - p_From;
    std::vector<double> windowed(n);
    // The Hann weight rises from 0 at i = 0 to 1 at the middle, tapering the slice's edges so that
    // a tone lying between trial frequencies leaks less into its neighbours.
    for (std::size_t i = 0; i < n; ++i)
        windowed[i] = p_Signal[p_From + i] *
                      (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n)));
    const auto power = [&](double p_Hertz) {
        // A turning unit phasor in place of a sine and cosine per sample.
        const std::complex<double> turn = std::polar(1.0, 2.0 * M_PI * p_Hertz / 22050.0);
        std::complex<double> phasor = 1.0, sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += windowed[i] * phasor;
            phasor *= turn;
        }
        return std::norm(sum);
    };
    double best = p_Near, bestPower = -1.0;
    const auto scan = [&](double p_From, double p_To, double p_Step) {
        for (double hertz = p_From; hertz <= p_To; hertz += p_Step)
            if (const double p = power(hertz); p > bestPower) best = hertz, bestPower = p;
    };
    // For p_Near = 440 this tries 396 to 484 Hz, 177 frequencies, and the fine pass tries 101
    // around the winner. bestPower starts below zero, so the first trial always wins.
    scan(0.9 * p_Near, 1.1 * p_Near, 0.5);
    scan(best - 0.5, best + 0.5, 0.01);
    return best;
}

} // namespace testing_support
