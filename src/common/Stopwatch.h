#pragma once
// Time from a start mark to a stop mark on the performance counter; each page owns one to show
// the time from its latest manual send to its latest reception.
#include "platform/core/WinTypes.h"

class CStopwatch {
public:
    CStopwatch();
    virtual ~CStopwatch() {}

    void Start();
    void Stop();
    // The marks at a moment already read off the performance counter (the network engine's
    // time of a send or a read); 0 stands for now.
    void StartAt(LONGLONG llTicks);
    void StopAt(LONGLONG llTicks);

    // Seconds from the start mark to the stop mark, negative while a start is newer than the
    // stop; 0 when the counter has no frequency. Reading changes nothing.
    double GetElapsedSeconds() const;

private:
    BOOL m_bValid;
    LARGE_INTEGER m_liStart;
    LARGE_INTEGER m_liStop;
    LARGE_INTEGER m_liFrequency;
};
