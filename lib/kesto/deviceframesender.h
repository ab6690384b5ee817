#pragma once

#include "core/error.h"
#include "core/log.h"

#include <QCoreApplication>
#include <QVector>

#include <algorithm>
#include <cstring>

namespace Tavrix {

// Sends words in whole frames: the unsent rest of a partly sent frame is kept
// and goes out first with the next call. With frameSize set to the size of a
// whole block, a block is either refused or sent completely. Dev supplies
//   Error rawWordsSend(const Word *words, unsigned count, unsigned tout, unsigned *sent);
// Threads: used by one thread at a time (the output stream thread, or the GUI
// thread for cyclic loading); no lock is taken.
template <class Dev, class Word> class DeviceFrameSender
{
public:
    explicit DeviceFrameSender(Dev *device) : m_device(device) {}

    // Starts a new block of frameSize words with nothing pending.
    void startBlock(int frameSize)
    {
        m_frameSize = frameSize;
        m_buffer.resize(std::max(frameSize, 0));
        m_pending = 0;
    }

    // Forgets everything (the block was sent completely).
    void clear()
    {
        m_frameSize = 0;
        m_buffer.clear();
        m_pending = 0;
    }

    int pending() const { return m_pending; }

    // Sends the pending words, then (when none are left) count new words.
    Error putFrames(const Word *words, int count, unsigned tout, unsigned *sent)
    {
        if (sent)
            *sent = 0;
        Error err = Error::Success();
        if (m_pending > 0) {
            unsigned done = 0;
            err = m_device->rawWordsSend(m_buffer.constData(), unsigned(m_pending), tout, &done);
            if (err.isSuccess()) {
                const int moved = std::min(int(done), m_pending);
                if (moved > 0 && moved < m_pending)
                    std::memmove(m_buffer.data(), m_buffer.constData() + moved,
                                 sizeof(Word) * (m_pending - moved));
                m_pending -= moved;
            }
        }
        if (err.isSuccess() && m_pending == 0 && count > 0) {
            unsigned done = 0;
            err = m_device->rawWordsSend(words, unsigned(count), tout, &done);
            if (err.isSuccess())
                keepUnsent(words, count, std::min(int(done), count));
        }
        if (!err.isSuccess())
            Log::instance()->error(QCoreApplication::translate("Tavrix::Device", "Data send error"), err,
                                   m_device);
        return err;
    }

private:
    // Keeps the rest of the frame that went out partly. Nothing went out at
    // all: the first frame is kept whole, so no data is silently dropped.
    void keepUnsent(const Word *words, int count, int done)
    {
        const int frameSize = m_frameSize > 0 ? std::min(m_frameSize, count) : count;
        const int rest = done % frameSize;
        int keep = 0;
        if (rest != 0)
            keep = frameSize - rest;
        else if (done == 0)
            keep = frameSize;
        if (keep == 0)
            return;
        if (m_buffer.size() < keep)
            m_buffer.resize(keep);
        std::memcpy(m_buffer.data(), words + done, sizeof(Word) * keep);
        m_pending = keep;
    }

    Dev *m_device;
    QVector<Word> m_buffer;
    int m_pending = 0;
    int m_frameSize = 0;
};

} // namespace Tavrix
