#pragma once

#include "core/error.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QVector>

#include <algorithm>
#include <cstring>

namespace Tavrix {

// Turns a word stream that arrives in arbitrary amounts into whole frames:
// the words of an incomplete frame are kept and handed out first by the next
// call. Dev supplies
//   Error rawWordsReceive(Word *words, unsigned count, unsigned tout, unsigned *got);
//   void framesArrived();   // whole frames were delivered
// Threads: reset() runs before the stream starts; getFrames() runs only in the
// acquisition thread afterwards. No lock is taken.
template <class Dev, class Word> class DeviceFrameReceiver
{
public:
    explicit DeviceFrameReceiver(Dev *device) : m_device(device) {}

    // Forgets kept words; frameSize is the number of words per frame.
    void reset(int frameSize)
    {
        m_frameSize = frameSize;
        m_leftover = 0;
        m_leftoverPos = 0;
    }

    // Receives at most maxWords words (kept ones included), waiting up to tout
    // ms, and hands out the whole frames among them in the receiver's own
    // buffer, valid until the next call.
    Error getFrames(int maxWords, unsigned tout, Word **words, unsigned *count)
    {
        if (m_buffer.size() < maxWords)
            m_buffer.resize(maxWords);
        if (m_leftover > 0 && m_leftoverPos != 0)
            std::memmove(m_buffer.data(), m_buffer.constData() + m_leftoverPos, sizeof(Word) * m_leftover);
        // The kept words now sit at the start, also if the receive below fails.
        m_leftoverPos = 0;

        unsigned got = 0;
        Error err = Error::Success();
        if (maxWords > m_leftover)
            err = m_device->rawWordsReceive(m_buffer.data() + m_leftover, unsigned(maxWords - m_leftover),
                                            tout, &got);
        if (!err.isSuccess()) {
            Log::instance()->error(QCoreApplication::translate("Tavrix::Device", "Data receive error"), err,
                                   m_device);
            return err;
        }

        // A frame needs at least one word; guards a start without channels.
        const int frameSize = std::max(m_frameSize, 1);
        const int total = int(got) + m_leftover;
        const int rest = total % frameSize;
        const int complete = total - rest;
        if (count)
            *count = unsigned(complete);
        if (complete > 0)
            m_device->framesArrived();
        if (words)
            *words = m_buffer.data();
        m_leftover = rest;
        m_leftoverPos = complete;
        return err;
    }

    int leftover() const { return m_leftover; }

private:
    Dev *m_device;
    QVector<Word> m_buffer;
    int m_leftover = 0;
    int m_frameSize = 1;
    int m_leftoverPos = 0;
};

} // namespace Tavrix
