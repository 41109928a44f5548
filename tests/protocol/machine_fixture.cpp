/*
 * Decodes each write the PC made to a MemoryLink into a Written record, so tests can assert on its
 * kind, terminal ID, body and check. decode treats a four-byte write that starts with DLE as a
 * control frame. It treats a DLE SOH or DLE STX block as a header or data block, unstuffing its
 * text up to DLE ETX and the two check bytes after it; anything else stays Other. decodeAll
 * decodes every recorded write in order, and countControls counts the control frames that carry
 * one code.
 */
#include "machine_fixture.h"

namespace zumo::test {

using namespace zumo::protocol;

Written decode(const std::vector<std::uint8_t> &wire)
{
    Written w{};
    w.kind = Written::Kind::Other;
    if (wire.size() == 4 && wire[0] == DLE) {
        w.kind = Written::Kind::Control;
        w.code = wire[1];
        w.id = {wire[2], wire[3]};
        return w;
    }
    if (wire.size() < 8 || wire[0] != DLE || (wire[1] != SOH && wire[1] != STX))
        return w;
    // Unstuff from the SOH/STX on up to DLE ETX.
    std::vector<std::uint8_t> text;
    std::size_t i = 1;
    for (; i < wire.size(); ++i) {
        if (wire[i] == DLE) {
            if (i + 1 < wire.size() && wire[i + 1] == ETX)
                break;
            ++i; // doubled DLE
        }
        text.push_back(wire[i]);
    }
    // The block is accepted only if the loop stopped at DLE ETX with exactly two check bytes after
    // it, and the text holds the SOH/STX plus both ID bytes; otherwise it stays Other.
    if (i + 4 != wire.size() || text.size() < 3)
        return w;
    w.kind = wire[1] == SOH ? Written::Kind::Header : Written::Kind::Data;
    w.id = {text[1], text[2]};
    w.body.assign(text.begin() + 3, text.end());
    std::vector<std::uint8_t> covered(text.begin() + 1, text.end());
    covered.push_back(ETX);
    covered.push_back(wire[i + 2]);
    covered.push_back(wire[i + 3]);
    // crcOk is true only when crc16 over the ID, body, ETX and both received check bytes comes to
    // zero; the leading SOH/STX is not covered.
    w.crcOk = crc16(covered) == 0;
    return w;
}

std::vector<Written> decodeAll(const MemoryLink &link)
{
    std::vector<Written> all;
    for (const auto &write : link.writes())
        all.push_back(decode(write));
    return all;
}

int countControls(const MemoryLink &link, std::uint8_t code)
{
    int n = 0;
    for (const auto &w : decodeAll(link))
        if (w.kind == Written::Kind::Control && w.code == code)
            ++n;
    return n;
}

} // namespace zumo::test
