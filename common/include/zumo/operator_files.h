// The files the operator program keeps in its program and receiving
// directories, spelled as it writes them: the one list for the engine
// (which never lets a terminal write one of them) and the operator program
// (which writes, reads and refuses to copy them).
#pragma once

#include "zumo/ascii.h"

#include <array>
#include <string_view>

namespace zumo {

inline constexpr std::string_view kLogFile = "LOG.txt";            // the program's log
inline constexpr std::string_view kSendStatusFile = "ZALOK.DAT";   // how the last send of ZAL.DAT ended
inline constexpr std::string_view kCycleOkFile = "OK.DAT";         // the cycle's last line ended well
inline constexpr std::string_view kCycleStatusFile = "OKVSE.DAT";  // the whole cycle ended well
inline constexpr std::string_view kIdentityFile = "ID.DAT";        // the identities to check
inline constexpr std::string_view kIdentityAnswerFile = "ID1.DAT"; // the terminal's identity answer
inline constexpr std::string_view kCopyListFile = "ID.HAS";        // the terminal's list for the copy step
inline constexpr std::string_view kTemporaryReceiveList = "TMP.NOT";
inline constexpr std::string_view kTemporarySendList = "TMP.VEN";

// Types of files that start programs or name files to send: lists to send
// ("VEN") and to receive ("NOT"), cycle files ("KRG"), wake-up files ("WKP").
inline constexpr std::array<std::string_view, 4> kOperatorFileTypes{"VEN", "NOT", "KRG", "WKP"};

// The files a received file may never replace: the log, the status files
// and the identity files. The copy list is not among them: terminals send
// it on purpose.
inline constexpr std::array<std::string_view, 6> kFilesNoTerminalWrites{
    kLogFile, kSendStatusFile, kCycleOkFile, kCycleStatusFile, kIdentityFile, kIdentityAnswerFile};

// `extension` (without its dot, any case) is one of kOperatorFileTypes.
inline bool isOperatorFileType(std::string_view extension)
{
    for (std::string_view type : kOperatorFileTypes)
        if (equalsIgnoreCaseAscii(extension, type))
            return true;
    return false;
}

// `name` (any case) is a file no terminal may write: one of
// kFilesNoTerminalWrites, or of an operator file type.
inline bool isFileNoTerminalWrites(std::string_view name)
{
    for (std::string_view reserved : kFilesNoTerminalWrites)
        if (equalsIgnoreCaseAscii(name, reserved))
            return true;
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && isOperatorFileType(name.substr(dot + 1));
}

} // namespace zumo
