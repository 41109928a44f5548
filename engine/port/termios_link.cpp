// Placeholder until the termios link lands.
#include "termios_link.h"

namespace zumo::port {
struct TermiosLink::State {};
std::string devicePathForPort(unsigned n) { return "/dev/ttyS" + std::to_string(n - 1); }
int openPort(const engine::TransferSettings &, std::unique_ptr<TermiosLink> &) { return 75; }
TermiosLink::TermiosLink(std::unique_ptr<State> state) : m_state(std::move(state)) {}
TermiosLink::~TermiosLink() = default;
int TermiosLink::bytesWaiting() { return 0; }
int TermiosLink::readByte() { return -1; }
int TermiosLink::writeBlock(std::span<const std::uint8_t>) { return -1; }
void TermiosLink::discardInput() {}
void TermiosLink::discardOutputIfClearToSend() {}
void TermiosLink::waitReadable(std::chrono::milliseconds) {}
int TermiosLink::fd() const { return -1; }
} // namespace zumo::port
