// The program's time base in seconds, and a stopwatch over it.
#pragma once

class CWin32Clock {
public:
    // Checks that the system offers a usable counter; throws Pelmar::CException
    // "Win32 clock initialization failed." when it does not.
    CWin32Clock();

    // Seconds from an arbitrary origin; only differences are meaningful.
    static double Now();
};

// Start time, accumulated time and offset, in seconds.
class CStopwatch {
public:
    // All three to 0, then the start time to now.
    void Restart();
    // Now - start time + offset.
    double Elapsed() const;

    double m_Start = 0.0;
    double m_Accumulated = 0.0;
    double m_Offset = 0.0;
};
