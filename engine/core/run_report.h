// The report of the last transfer run (or of the one running), for
// GetZumoRunReport.
//
// The run fills in what it learns as it goes (direction and file after the
// options, the device and errno of the port open, the result and the wall
// time at the end), so a run that fails early still reports why. The
// protocol counts blocks, bytes, refusals, time-outs and enquiries in a
// RunTally of its own context at the few places every byte and block passes;
// the report reads that tally while the run is on and keeps a copy after.
// Everything happens on the caller's thread, as every engine call does.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zumo::core {

struct TransferSettings;

struct RunTally {
    std::uint32_t records = 0;          // acknowledged (sent) or stored (received)
    std::uint32_t blocksSent = 0;       // header and data blocks, repeats included
    std::uint32_t blocksReceived = 0;   // complete blocks, repeats included
    std::uint32_t refusalsSent = 0;     // NAKs the PC sent
    std::uint32_t refusalsReceived = 0; // NAKs the terminal sent for a block
    std::uint32_t timeouts = 0;         // waits that ran out
    std::uint32_t enquiries = 0;        // ENQs the PC sent
    std::uint32_t linesCut = 0;         // lines of the sent file cut to the record length
    std::uint64_t bytesSent = 0;
    std::uint64_t bytesReceived = 0;
    std::string terminalName; // the 8.3 name on the wire, sent or announced
};

enum class RunDirection : std::int32_t { Unknown = 0, Sends = 1, Receives = 2 };

struct RunReport {
    std::int32_t result = 0;
    RunDirection direction = RunDirection::Unknown;
    std::string pcFile;
    unsigned portNumber = 0; // the COM number the options named, 0 when not known
    std::string portDevice;
    int portErrno = 0;
    double seconds = 0;
    std::string reason; // what was wrong, in English; "" when the code says it all
    RunTally tally;
};

// A run starts: everything is cleared and the clock starts.
void reportRunStarted();
// The options were read cleanly: the direction and the PC file are known.
void reportSettings(const TransferSettings &settings);
// The port named `device` was opened, or failed with `err` (0 when no
// errno applies).
void reportPort(const std::string &device, int err);
// What was wrong, when a run fails; the first reason given stays.
void reportReason(const std::string &reason);
// The protocol counts into `tally` until reportTallyDone.
void reportTallyLive(const RunTally &tally);
void reportTallyDone();
// The run ends with `result`; also after an exception.
void reportRunEnded(std::int32_t result);

// The report as it stands: the last run's, or the running one's so far.
RunReport currentReport();

} // namespace zumo::core
