// Resource and control numbers of the Windows progress dialogs, shared by
// the resource script and the code that drives the dialogs.
#pragma once

#define ZUMO_DIALOG_COUNTER 101
#define ZUMO_DIALOG_BAR 102
#define ZUMO_CONTROL_ABORT 2
#define ZUMO_CONTROL_BAR 1003
#define ZUMO_CONTROL_COUNTER 1029
#define ZUMO_CONTROL_FILE_NAME 1030
