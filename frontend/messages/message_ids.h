// The numbers of the program's own messages (IzpisNAPAK). The number is part
// of what the operator sees (most titles quote it), so each keeps its value.
#pragma once

namespace dalvex {

enum class Msg : int {
    SettingsWrong = 2, // a stored port, speed, adapter or language value is wrong
    EngineMissing = 3,
    StartUpFailure = 4, // run-time failure report
    SendNoFileName = 6,
    SendNoOptions = 7,
    ListMissing = 8, // a list file, or a copy target directory
    SendFailure = 9, // run-time failure report
    ReceiveNoFileName = 10,
    ReceiveNoOptions = 11,
    ReceiveListMissing = 12,
    ReceiveFailure = 13, // run-time failure report
    TooManyItems = 14,
    WrongListType = 15,
    PathFailure = 19, // run-time failure report
    IdentityEmpty = 20,
    IdentityWrongCharacter = 21,
    SendProgramNotStarted = 23,
    SendProgramNotCopied = 24,
    ReceiveProgramNotStarted = 25,
    ReceiveProgramNotCopied = 26,
    IdentityFileNotReceived = 28,
    IdentitiesDiffer = 29,
    IdentityFileUnusable = 30,
    IdentityCheckFailure = 31, // run-time failure report
    OneItemOnly = 32,
    WrongCycleLine = 33,
    CycleFailure = 36, // run-time failure report
    ArchivingOn = 37,
    ArchivingOff = 38,
    CycleProgramMissing = 39,
    ReceiveOptions = 40, // logged only: the options read from ".FLD"
    WakeNoProgram = 41,
    WakeUnexpectedAnswer = 42,
    PathWithQuote = 43, // a path that cannot go between double quotes
    UpdaterNotStarted = 44,
};

} // namespace dalvex
