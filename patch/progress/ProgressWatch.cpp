/*
 * Tracks the last byte change for the stall bound and, for data calls, a window start that Expired
 * checks and moves forward.
 */
#include "patch/progress/ProgressWatch.h"

void ProgressWatch::Begin(uint64_t nowMs, uint64_t bytes, bool movesData)
{
    m_lastBytes = bytes;
    m_lastProgressMs = nowMs;
    if (!movesData || !m_inTransfer) {
        m_windowStartMs = nowMs;
        m_windowStartBytes = bytes;
    }
    m_movesData = movesData;
    m_inTransfer = movesData;
}

bool ProgressWatch::Expired(uint64_t nowMs, uint64_t bytes)
{
    if (bytes != m_lastBytes) {
        m_lastBytes = bytes;
        m_lastProgressMs = nowMs;
    }
    if (nowMs - m_lastProgressMs >= m_bounds.stallMs)
        return true;
    if (!m_movesData || nowMs - m_windowStartMs < m_bounds.windowMs)
        return false;
    // A window has passed: it must have moved its share; the next one starts here.
    if (bytes - m_windowStartBytes < m_bounds.windowBytes)
        return true;
    m_windowStartMs = nowMs;
    m_windowStartBytes = bytes;
    return false;
}
