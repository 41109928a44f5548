// The transfer timer: the engine's one time base, in ticks of 10 ms.
//
// It behaves like a periodic window timer with two flags, expired and armed:
//   start()       expired set, armed cleared; the timer idles (it counts as
//                 expired, so a wait that looks at it ends at once).
//   restart(n)    n == 0: as start(). n > 0: measures n ticks from now;
//                 expired cleared, armed set.
//   stop()        no further expiry; the flags keep their values.
//   expired()     true once an armed period has passed; stays true until the
//                 next restart. The flag changes only when a wait looks.
// Time comes from an injected clock so tests can expire a time-out without
// sleeping. It needs no device, so it lives in the engine core, where the
// protocol machines can use it without seeing the port library.
#pragma once

#include <chrono>
#include <functional>

namespace zumo::core {

class TransferTimer {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr std::chrono::milliseconds kTick{10};

    explicit TransferTimer(Now now = &Clock::now);

    // Neither can fail: the timer is a deadline on a monotonic clock, not a
    // system timer that could be refused.
    void start();
    void restart(unsigned ticks);
    void stop();
    bool expired();

    // Time until an armed, running timer expires; `most` when it cannot.
    std::chrono::milliseconds remaining(std::chrono::milliseconds most);

    // True once an armed, running period ended more than `grace` ago.
    bool overdue(std::chrono::milliseconds grace);

    // The timer's clock, for deadlines kept beside it.
    Clock::time_point now() const { return m_now(); }

private:
    Now m_now;
    Clock::time_point m_deadline{};
    bool m_running = false;
    bool m_armed = false;
    bool m_expired = true;
};

} // namespace zumo::core
