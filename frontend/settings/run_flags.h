// The six run flags: what a transfer run does around its transfer. Each is a
// box of the window, a stored setting and a bit of the option mask (the
// command line's item 2, a cycle line's second field); kRunFlags is the one
// place that ties the three together, in mask order.
//
//   RunFlags::fromMask(2 | 8)   IdEntry and OwnSendDir on, the others off
//   flags.mask()                the bits of the flags that are on
#pragma once

#include "setting_keys.h"

#include <array>
#include <cstddef>

namespace dalvex {

enum class RunFlag {
    IdEntry,             // ask for the terminal identity
    IdCheck,             // check the identity with the terminal
    OwnSendDir,          // send from the own sending directory
    ProgramBeforeSend,   // run the office program before sending
    OwnReceiveDir,       // receive into the own receiving directory
    ProgramAfterReceive, // run the office program after receiving
};

struct RunFlagFacts {
    RunFlag flag;
    int maskBit;
    Setting setting;
};

inline constexpr std::array<RunFlagFacts, 6> kRunFlags{{
    {RunFlag::IdEntry, 2, Setting::IdEntry},
    {RunFlag::IdCheck, 4, Setting::IdCheck},
    {RunFlag::OwnSendDir, 8, Setting::DirSendActive},
    {RunFlag::ProgramBeforeSend, 16, Setting::ProgramSendActive},
    {RunFlag::OwnReceiveDir, 32, Setting::DirReceiveActive},
    {RunFlag::ProgramAfterReceive, 64, Setting::ProgramReceiveActive},
}};

class RunFlags {
public:
    bool operator[](RunFlag flag) const { return m_on[index(flag)]; }
    bool &operator[](RunFlag flag) { return m_on[index(flag)]; }
    bool operator==(const RunFlags &) const = default;

    static RunFlags fromMask(int mask)
    {
        RunFlags flags;
        for (const RunFlagFacts &facts : kRunFlags)
            flags[facts.flag] = (mask & facts.maskBit) != 0;
        return flags;
    }

    int mask() const
    {
        int mask = 0;
        for (const RunFlagFacts &facts : kRunFlags)
            mask |= (*this)[facts.flag] ? facts.maskBit : 0;
        return mask;
    }

private:
    static std::size_t index(RunFlag flag) { return static_cast<std::size_t>(flag); }
    std::array<bool, kRunFlags.size()> m_on{};
};

} // namespace dalvex
