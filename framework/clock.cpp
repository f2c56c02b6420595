/*
 * Checks at construction that the platform counter has a frequency, and reads the time from it;
 * the stopwatch counts from its restart time plus an offset.
 */
#include "framework/clock.h"

#include "framework/exceptions.h"
#include "platform/clock.h"

CWin32Clock::CWin32Clock() {
    if (platform::PerformanceFrequency() == 0)
        throw Pelmar::CException("Win32 clock initialization failed.");
}

double CWin32Clock::Now() { return platform::NowSeconds(); }

void CStopwatch::Restart() {
    m_Start = 0.0;
    m_Accumulated = 0.0;
    m_Offset = 0.0;
    m_Start = CWin32Clock::Now();
}

double CStopwatch::Elapsed() const { return CWin32Clock::Now() - m_Start + m_Offset; }
