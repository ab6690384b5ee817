#pragma once
// Simulated time of one module's streams, in seconds since the streams started.
// Paced: the wall clock scaled by a speed factor. Unpaced: a virtual clock that moves
// only when a caller needs data or room (advanceTo), so data is there as fast as the
// host asks. Guarded by the owning module's lock.

#include <chrono>

namespace kestosim {

class SimClock
{
public:
    using WallClock = std::chrono::steady_clock;

    void start(double speed)
    {
        m_speed = speed;
        m_wallStart = WallClock::now();
        m_virtual = 0.0;
    }
    bool paced() const { return m_speed > 0.0; }
    double now() const
    {
        if (!paced())
            return m_virtual;
        return std::chrono::duration<double>(WallClock::now() - m_wallStart).count() * m_speed;
    }
    void advanceTo(double t)
    {
        if (!paced() && t > m_virtual)
            m_virtual = t;
    }
    // Wall time at which simulated time t is reached (paced clocks only).
    WallClock::time_point wallAt(double t) const
    {
        auto d = std::chrono::duration<double>(t / m_speed);
        return m_wallStart + std::chrono::duration_cast<WallClock::duration>(d);
    }

private:
    double m_speed = 1.0;
    WallClock::time_point m_wallStart = WallClock::now();
    double m_virtual = 0.0;
};

} // namespace kestosim
