/*
 * Implements the expired, armed and running flags as a deadline on the injected clock. Nothing
 * fires by itself, and expiry is latched only when expired() looks. remaining() and overdue() let
 * a wait size its sleep, for example 300 ticks from restart leaves at most 3000 ms.
 */
#include "transfer_timer.h"

#include <utility>

namespace zumo::core {

TransferTimer::TransferTimer(Now now)
    : m_now(std::move(now))
{ }

void TransferTimer::start()
{
    m_expired = true;
    m_armed = false;
    m_running = true;
}

void TransferTimer::restart(unsigned ticks)
{
    m_running = true;
    if (ticks == 0) {
        m_armed = false;
        m_expired = true;
        return;
    }
    // Each tick is 10 ms, so restart(300) puts the deadline 3 s ahead.
    m_deadline = m_now() + ticks * kTick;
    m_expired = false;
    m_armed = true;
}

void TransferTimer::stop() { m_running = false; }

bool TransferTimer::expired()
{
    if (!m_expired && m_running && m_armed && m_now() >= m_deadline)
        m_expired = true;
    return m_expired;
}

std::chrono::milliseconds TransferTimer::remaining(std::chrono::milliseconds most)
{
    if (m_expired || !m_running || !m_armed)
        return most;
    // Rounding up keeps a sleep of the returned length from ending just before the deadline.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - m_now());
    if (left < std::chrono::milliseconds{0})
        return std::chrono::milliseconds{0};
    return left < most ? left : most;
}

bool TransferTimer::overdue(std::chrono::milliseconds grace)
{
    return m_running && m_armed && m_now() >= m_deadline + grace;
}

} // namespace zumo::core
