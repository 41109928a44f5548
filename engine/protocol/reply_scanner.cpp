#include "reply_scanner.h"

namespace zumo::protocol {

namespace {

enum Handler : int {
    kDetectDle = 0,
    kAckCheck = 1,
    kNakCheck = 2,
    kEotCheck = 3,
    kWaitCheck = 4,
    kSkipBlock = 5,
    kSkipEnq = 6,
};

} // namespace

Reply ReplyScanner::feed(std::uint8_t byte, const TerminalId &id)
{
    switch (CtrlSW) {
    case kDetectDle: return detectDle(byte);
    case kAckCheck: return matchId(byte, id, Reply::Ack);
    case kNakCheck: return matchId(byte, id, Reply::Nak);
    case kEotCheck: return matchId(byte, id, Reply::Eot);
    case kWaitCheck: return matchId(byte, id, Reply::Wait);
    case kSkipBlock:
    case kSkipEnq: return skipBlock(byte);
    default: reset(); return Reply::None;
    }
}

Reply ReplyScanner::detectDle(std::uint8_t byte)
{
    if (DleCnt == 0) {
        if (byte == DLE)
            DleCnt = 1;
        return Reply::None;
    }
    switch (byte) {
    case SOH:
    case STX: CtrlSW = kSkipBlock; break;
    case EOT: CtrlSW = kEotCheck; break;
    case ENQ:
        CtrlSW = kSkipEnq;
        position = 0;
        SttSW = 2;
        break;
    case ACK: CtrlSW = kAckCheck; break;
    case NAK: CtrlSW = kNakCheck; break;
    case WAIT: CtrlSW = kWaitCheck; break;
    default:
        DleCnt = 0;
        CtrlSW = 0;
        break;
    }
    return Reply::None;
}

Reply ReplyScanner::matchId(std::uint8_t byte, const TerminalId &id, Reply complete)
{
    if (byte != id[static_cast<std::size_t>(position)]) {
        reset();
        return Reply::None;
    }
    if (++position < 2)
        return Reply::None;
    return complete;
}

Reply ReplyScanner::skipBlock(std::uint8_t byte)
{
    switch (SttSW) {
    case 0:
        if (byte == DLE)
            SttSW = 1;
        break;
    case 1:
        if (byte == ETX || byte == EOT || byte == ENQ || byte == ACK || byte == NAK || byte == WAIT) {
            position = 0;
            SttSW = 2;
        } else {
            SttSW = 0;
        }
        break;
    default:
        if (++position >= 2)
            reset();
        break;
    }
    return Reply::None;
}

} // namespace zumo::protocol
