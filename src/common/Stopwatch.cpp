#include "common/Stopwatch.h"

#include "platform/core/PerformanceCounter.h"

CStopwatch::CStopwatch() {
    m_liStart.QuadPart = 0;
    m_liStop.QuadPart = 0;
    m_liFrequency.QuadPart = 0;
    m_bValid = QueryPerformanceFrequency(&m_liFrequency);
}

void CStopwatch::Start() {
    QueryPerformanceCounter(&m_liStart);
}

void CStopwatch::Stop() {
    QueryPerformanceCounter(&m_liStop);
}

void CStopwatch::StartAt(LONGLONG llTicks) {
    if (llTicks == 0)
        Start();
    else
        m_liStart.QuadPart = llTicks;
}

void CStopwatch::StopAt(LONGLONG llTicks) {
    if (llTicks == 0)
        Stop();
    else
        m_liStop.QuadPart = llTicks;
}

double CStopwatch::GetElapsedSeconds() const {
    // Without a usable frequency the result is 0, which also avoids dividing by zero.
    if (!m_bValid || m_liFrequency.QuadPart == 0) {
        return 0.0;
    }
    // Divided as whole 64-bit values so long intervals keep their full resolution.
    const LONGLONG llTicks = m_liStop.QuadPart - m_liStart.QuadPart;
    return static_cast<double>(llTicks) / static_cast<double>(m_liFrequency.QuadPart);
}
