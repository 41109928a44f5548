// The main window's controls under the object names the settings, the
// captions and the operator's instructions use. buildInto lays them out in
// a window; the few rules here only read or mark the boxes.
#pragma once

#include "port_devices.h"
#include "run_flags.h"
#include "stored_settings.h"

#include <QString>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace dalvex {

struct MainControls {
    // Creates every control, lays them out in `window` and sets the captions
    // that do not follow the language.
    void buildInto(QMainWindow &window);

    // The box of each run flag.
    QCheckBox *runFlagBox(RunFlag flag) const;
    // The option mask of the six run boxes as they are ticked.
    int currentMask() const;
    // Marks red the boxes of `markedMask`; lblIZPIS shows
    // "<mask of the boxes>/<mask>".
    void markCycleMask(int mask, int markedMask);
    // The infrared adapter cannot carry 38400 or 57600.
    void setSpeedButtons(bool infraredOn);

    std::array<QRadioButton *, kPortCount> OptCom{};
    QComboBox *ComboDevice = nullptr; // the device of the chosen COM number
    std::array<QRadioButton *, kSpeedOfIndex.size()> OptHITROST{};
    QGroupBox *FrameCOM = nullptr;
    QGroupBox *FrameHITROST = nullptr;
    QCheckBox *CheckJET = nullptr;
    QLabel *LabelAKTIV = nullptr;
    QLabel *LabelDirPOS = nullptr, *LabelDirSPR = nullptr, *LabelProgOUT = nullptr, *LabelProgIN = nullptr;
    QLineEdit *TextDirOUT = nullptr, *TextDirIN = nullptr, *TextProgOUT = nullptr, *TextProgIN = nullptr;
    QCheckBox *CheckPosVNOS = nullptr, *CheckSprVNOS = nullptr, *CheckProgOutVNOS = nullptr, *CheckProgInVNOS = nullptr;
    QCheckBox *CheckPosACTIVE = nullptr, *CheckSprACTIVE = nullptr, *CheckProgOutACT = nullptr,
              *CheckProgInACT = nullptr;
    QCheckBox *CheckIdVnos = nullptr, *CheckIDpreverjanje = nullptr;
    QCheckBox *CheckArhivaIN = nullptr, *CheckArhivaOut = nullptr;
    QLabel *Label1 = nullptr, *LabelOption = nullptr;
    QLineEdit *TextFileName = nullptr, *TextOptions = nullptr;
    QPushButton *CmdFilek = nullptr;
    QPushButton *CommandDownload = nullptr, *CommandUpload = nullptr, *CommandExec = nullptr, *CmdIZLAZ = nullptr;
    QLabel *LabelLog = nullptr;
    QPlainTextEdit *TextLog = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *lblIZPIS = nullptr, *lblProgPath = nullptr;
    QLabel *Label2 = nullptr, *LabelDllVersion = nullptr, *Label3 = nullptr;
    QMenu *mnuJezik = nullptr, *menuPOMOC = nullptr;
    QAction *mnuSLO = nullptr, *mnuCRO = nullptr;
    QAction *mnuNAV = nullptr, *mnuLOG = nullptr, *menuPROG = nullptr, *Update = nullptr;
    QTimer *TimerWKP = nullptr;
};

} // namespace dalvex
