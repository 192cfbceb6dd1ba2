/*
 * Compares each draw request with the last value remembered per surface: one caption string, and
 * up to kMaxBars bar slots found by a linear search on id.
 */
#include "patch/progress/ProgressThrottle.h"

ProgressThrottle::ProgressThrottle() : m_captionKnown(false), m_bars(), m_barCount(0)
{
}

int ProgressThrottle::CaptionChanged(const char* text)
{
    // A null caption counts as empty, so null after "" is no change.
    const char* value = text ? text : "";
    if (m_captionKnown && m_caption == value)
        return 0;
    m_caption = value;
    m_captionKnown = true;
    return 1;
}

int ProgressThrottle::BarChanged(int bar, int pos)
{
    for (size_t i = 0; i < m_barCount; ++i) {
        BarMemory& memory = m_bars[i];
        if (memory.id != bar)
            continue;
        if (memory.known && memory.pos == pos)
            return 0;
        memory.pos = pos;
        memory.known = true;
        return 1;
    }
    // Slots are never freed; Forget only clears known, so a remembered id keeps its slot.
    if (m_barCount < kMaxBars)
        m_bars[m_barCount++] = BarMemory{bar, pos, true};
    return 1;
}

void ProgressThrottle::Forget()
{
    ForgetCaption();
    for (size_t i = 0; i < m_barCount; ++i)
        m_bars[i].known = false;
}

void ProgressThrottle::ForgetBar(int bar)
{
    for (size_t i = 0; i < m_barCount; ++i) {
        if (m_bars[i].id == bar)
            m_bars[i].known = false;
    }
}

void ProgressThrottle::ForgetCaption()
{
    m_captionKnown = false;
    m_caption.clear();
}
