// What the PC does with a block it has read whole:
//   accept     sound and ours: ACK
//   refuse     damaged or malformed on the line: NAK, so the terminal sends
//              it again (the tenth refusal ends the run)
//   ignore     another terminal's block: no reply at all
//   end(code)  the run ends with `code`: EOT
// Only `end` carries a result code; a check never borrows one to mean
// refuse or ignore.
#pragma once

#include "zumo/result_codes.h"

#include <cstdint>

namespace zumo::protocol {

class BlockVerdict {
public:
    enum class Kind : std::uint8_t { Accept, Refuse, Ignore, End };

    static constexpr BlockVerdict accept() { return BlockVerdict(Kind::Accept, Er_NOERROR); }
    static constexpr BlockVerdict refuse() { return BlockVerdict(Kind::Refuse, Er_NOERROR); }
    static constexpr BlockVerdict ignore() { return BlockVerdict(Kind::Ignore, Er_NOERROR); }
    static constexpr BlockVerdict end(ResultCode code) { return BlockVerdict(Kind::End, code); }

    constexpr Kind kind() const { return m_kind; }
    constexpr bool accepted() const { return m_kind == Kind::Accept; }
    // The run's result; Er_NOERROR unless the verdict ends the run.
    constexpr ResultCode code() const { return m_code; }

    constexpr bool operator==(const BlockVerdict &) const = default;

private:
    constexpr BlockVerdict(Kind kind, ResultCode code)
        : m_kind(kind)
        , m_code(code)
    { }

    Kind m_kind;
    ResultCode m_code;
};

} // namespace zumo::protocol
