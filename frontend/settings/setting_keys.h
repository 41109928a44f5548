// Every key the settings file holds, named in the code by what it stores.
// The stored names are the ones users' files already carry and never change;
// they are spelled only in setting_keys.cpp.
//
//   settingKey(Setting::Port)        "sLEFT"
//   settingKey(Setting::IdCheck)     "sIDp"
//   portDeviceKey(3)                 "sCOMDEV3"
//
// Flags are stored as "1" and "0"; storedFlag reads "1" as on, "0" as off and
// anything else as neither (the callers say what neither means).
#pragma once

#include <QString>

#include <optional>

namespace dalvex {

enum class Setting {
    Port,                 // COM number 1..16
    Speed,                // bits per second of the speed buttons
    Infrared,             // flag: an infrared adapter is in use
    Language,             // 0 Slovenian, 1 Croatian
    DirSend,              // own directory for sending (scrambled)
    DirSendActive,        // flag
    DirReceive,           // own directory for receiving (scrambled)
    DirReceiveActive,     // flag
    IdEntry,              // flag: the terminal identity is asked for
    IdCheck,              // flag: the terminal identity is checked
    ProgramSend,          // office program before sending (scrambled)
    ProgramSendActive,    // flag
    ProgramReceive,       // office program after receiving (scrambled)
    ProgramReceiveActive, // flag
    ArchiveReceive,       // flag
    ArchiveSend,          // flag
    SeveralCopies,        // flag: a second running copy is allowed
    WindowX,              // window position in twips, never written
    WindowY,
    CopyRoots, // more copy roots, ";" between, set by hand
};

QString settingKey(Setting setting);
// The device stored for COM number `port`.
QString portDeviceKey(int port);

QString flagText(bool on);
std::optional<bool> storedFlag(const QString &text);

} // namespace dalvex
