#include "main_controls.h"

#include "command_line.h"
#include "operator_texts.h"
#include "stored_settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace dalvex {
namespace {

// A caption that does not follow the language (the language's own are set
// when it is chosen).
QString tr0(Text text) { return operatorText(text, 0); }

template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox *checkBox(const char *name, const QString &caption = {})
{
    return named(new QCheckBox(caption), name);
}

QLabel *label(const char *name, const QString &caption)
{
    return named(new QLabel(caption), name);
}

constexpr int kSpeedIndex38400 = 3;
constexpr int kSpeedIndex57600 = 4;

} // namespace

void MainControls::buildInto(QMainWindow &window)
{
    auto *central = new QWidget(&window);
    central->setObjectName(QStringLiteral("centralWidget"));
    window.setCentralWidget(central);
    auto *outer = new QVBoxLayout(central);

    // Port, speed and infrared adapter.
    FrameCOM = named(new QGroupBox(tr0(Text::PortFrame)), "FrameCOM");
    auto *comGrid = new QGridLayout(FrameCOM);
    for (int i = 0; i < 16; ++i) {
        OptCom[i] = new QRadioButton(QString::number(i + 1));
        OptCom[i]->setObjectName(QStringLiteral("OptCom%1").arg(i));
        comGrid->addWidget(OptCom[i], i / 8, i % 8);
    }
    FrameHITROST = named(new QGroupBox(tr0(Text::SpeedFrame)), "FrameHITROST");
    auto *speedRow = new QHBoxLayout(FrameHITROST);
    for (int i = 0; i < 5; ++i) {
        OptHITROST[i] = new QRadioButton(QString::number(kSpeedOfIndex[i]));
        OptHITROST[i]->setObjectName(QStringLiteral("OptHITROST%1").arg(i));
        speedRow->addWidget(OptHITROST[i]);
    }
    CheckJET = checkBox("CheckJET", tr0(Text::InfraredBox));
    speedRow->addWidget(CheckJET);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(FrameCOM, 3);
    portRow->addWidget(FrameHITROST, 2);
    outer->addLayout(portRow);

    // Directories and programs: heading, entry box, field, active box.
    auto *grid = new QGridLayout;
    LabelAKTIV = label("LabelAKTIV", tr0(Text::ActiveHeading));
    grid->addWidget(LabelAKTIV, 0, 3, Qt::AlignCenter);
    LabelDirPOS = label("LabelDirPOS", tr0(Text::SendDirectoryHeading));
    LabelDirSPR = label("LabelDirSPR", tr0(Text::ReceiveDirectoryHeading));
    LabelProgOUT = label("LabelProgOUT", tr0(Text::SendProgramHeading));
    LabelProgIN = label("LabelProgIN", tr0(Text::ReceiveProgramHeading));
    TextDirOUT = named(new QLineEdit, "TextDirOUT");
    TextDirIN = named(new QLineEdit, "TextDirIN");
    TextProgOUT = named(new QLineEdit, "TextProgOUT");
    TextProgIN = named(new QLineEdit, "TextProgIN");
    CheckPosVNOS = checkBox("CheckPosVNOS");
    CheckSprVNOS = checkBox("CheckSprVNOS");
    CheckProgOutVNOS = checkBox("CheckProgOutVNOS");
    CheckProgInVNOS = checkBox("CheckProgInVNOS");
    CheckPosACTIVE = checkBox("CheckPosACTIVE");
    CheckSprACTIVE = checkBox("CheckSprACTIVE");
    CheckProgOutACT = checkBox("CheckProgOutACT");
    CheckProgInACT = checkBox("CheckProgInACT");
    const std::array<std::array<QWidget *, 4>, 4> rows{{
        {LabelDirPOS, CheckPosVNOS, TextDirOUT, CheckPosACTIVE},
        {LabelDirSPR, CheckSprVNOS, TextDirIN, CheckSprACTIVE},
        {LabelProgOUT, CheckProgOutVNOS, TextProgOUT, CheckProgOutACT},
        {LabelProgIN, CheckProgInVNOS, TextProgIN, CheckProgInACT},
    }};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            grid->addWidget(rows[r][c], r + 1, c, c == 3 ? Qt::AlignCenter : Qt::Alignment());
        rows[r][0]->setEnabled(false); // headings and fields open only in edit mode
        rows[r][2]->setEnabled(false);
    }
    grid->setColumnStretch(2, 1);
    outer->addLayout(grid);

    // Identity and archiving.
    auto *flagsRow = new QHBoxLayout;
    CheckIdVnos = checkBox("CheckIdVnos", tr0(Text::IdentityEntryBox));
    CheckIDpreverjanje = checkBox("CheckIDpreverjanje", tr0(Text::IdentityCheckBox));
    CheckArhivaOut = checkBox("CheckArhivaOut", tr0(Text::ArchiveSendBox));
    CheckArhivaIN = checkBox("CheckArhivaIN", tr0(Text::ArchiveReceiveBox));
    for (QWidget *w : {static_cast<QWidget *>(CheckIdVnos), static_cast<QWidget *>(CheckIDpreverjanje),
                       static_cast<QWidget *>(CheckArhivaOut), static_cast<QWidget *>(CheckArhivaIN)})
        flagsRow->addWidget(w);
    flagsRow->addStretch();
    outer->addLayout(flagsRow);

    // File name, options and the commands.
    auto *fileGrid = new QGridLayout;
    Label1 = label("Label1", tr0(Text::FileNameHeading));
    LabelOption = label("LabelOption", tr0(Text::OptionsHeading));
    TextFileName = named(new QLineEdit, "TextFileName");
    TextOptions = named(new QLineEdit, "TextOptions");
    CmdFilek = named(new QPushButton(tr0(Text::TerminalNameButton)), "CmdFilek");
    fileGrid->addWidget(Label1, 0, 0);
    fileGrid->addWidget(TextFileName, 0, 1);
    fileGrid->addWidget(CmdFilek, 0, 2);
    fileGrid->addWidget(LabelOption, 1, 0);
    fileGrid->addWidget(TextOptions, 1, 1, 1, 2);
    outer->addLayout(fileGrid);

    auto *commandRow = new QHBoxLayout;
    CommandDownload = named(new QPushButton(tr0(Text::SendButton)), "CommandDownload");
    CommandUpload = named(new QPushButton(tr0(Text::ReceiveButton)), "CommandUpload");
    CommandExec = named(new QPushButton(tr0(Text::WakeTestButton)), "CommandExec");
    CmdIZLAZ = named(new QPushButton(tr0(Text::ExitButton)), "CmdIZLAZ");
    commandRow->addWidget(CommandDownload);
    commandRow->addWidget(CommandUpload);
    commandRow->addWidget(CommandExec);
    commandRow->addStretch();
    commandRow->addWidget(CmdIZLAZ);
    outer->addLayout(commandRow);

    // The log and the status lines.
    auto *logHead = new QHBoxLayout;
    LabelLog = label("LabelLog", tr0(Text::LogHeading));
    LabelLog->setAutoFillBackground(true);
    ProgressBar1 = named(new QProgressBar, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setVisible(false);
    lblIZPIS = label("lblIZPIS", tr0(Text::StatusPlaceholder));
    logHead->addWidget(LabelLog);
    logHead->addWidget(ProgressBar1, 1);
    logHead->addStretch();
    logHead->addWidget(lblIZPIS);
    outer->addLayout(logHead);
    TextLog = named(new QPlainTextEdit, "TextLog");
    TextLog->setReadOnly(true);
    outer->addWidget(TextLog, 1);

    auto *statusRow = new QHBoxLayout;
    lblProgPath = label("lblProgPath", tr0(Text::StatusPlaceholder));
    Label2 = label("Label2", tr0(Text::EngineVersionHeading));
    LabelDllVersion = label("LabelDllVersion", tr0(Text::EngineVersionPlaceholder));
    Label3 = label("Label3", tr0(Text::ProgramVersionPlaceholder));
    statusRow->addWidget(lblProgPath, 1);
    statusRow->addWidget(Label2);
    statusRow->addWidget(LabelDllVersion);
    statusRow->addWidget(Label3);
    outer->addLayout(statusRow);

    // Menus.
    mnuJezik = named(window.menuBar()->addMenu(tr0(Text::LanguageMenu)), "mnuJezik");
    mnuSLO = named(mnuJezik->addAction(tr0(Text::SlovenianMenu)), "mnuSLO");
    mnuCRO = named(mnuJezik->addAction(tr0(Text::CroatianMenuAtStart)), "mnuCRO");
    mnuSLO->setCheckable(true);
    mnuCRO->setCheckable(true);
    mnuSLO->setChecked(true);
    menuPOMOC = named(window.menuBar()->addMenu(tr0(Text::HelpMenu)), "menuPOMOC");
    mnuNAV = named(menuPOMOC->addAction(tr0(Text::InstructionsMenu)), "mnuNAV");
    mnuLOG = named(menuPOMOC->addAction(tr0(Text::LogMenu)), "mnuLOG");
    menuPROG = named(menuPOMOC->addAction(tr0(Text::AboutMenu)), "menuPROG");
    Update = named(menuPOMOC->addAction(tr0(Text::UpdateMenu)), "Update");

    TimerWKP = named(new QTimer(&window), "TimerWKP");
    TimerWKP->setInterval(30);

    window.resize(640, 560);
}

int MainControls::currentMask() const
{
    int mask = 0;
    mask |= CheckIdVnos->isChecked() ? kMaskIdEntry : 0;
    mask |= CheckIDpreverjanje->isChecked() ? kMaskIdCheck : 0;
    mask |= CheckPosACTIVE->isChecked() ? kMaskDirSend : 0;
    mask |= CheckProgOutACT->isChecked() ? kMaskProgramSend : 0;
    mask |= CheckSprACTIVE->isChecked() ? kMaskDirReceive : 0;
    mask |= CheckProgInACT->isChecked() ? kMaskProgramReceive : 0;
    return mask;
}

void MainControls::markCycleMask(int mask, int markedMask)
{
    // The boxes of the last mask > 0 are red; the label shows the window's
    // own mask beside the one applied.
    const std::array<std::pair<int, QCheckBox *>, 6> bits{{
        {kMaskIdEntry, CheckIdVnos},
        {kMaskIdCheck, CheckIDpreverjanje},
        {kMaskDirSend, CheckPosACTIVE},
        {kMaskProgramSend, CheckProgOutACT},
        {kMaskDirReceive, CheckSprACTIVE},
        {kMaskProgramReceive, CheckProgInACT},
    }};
    for (const auto &[bit, box] : bits)
        box->setStyleSheet((markedMask & bit) != 0 ? QStringLiteral("QCheckBox { background-color: #ff0000; }")
                                                   : QString());
    lblIZPIS->setText(QStringLiteral("%1/%2").arg(currentMask()).arg(mask));
}

void MainControls::setSpeedButtons(bool infraredOn)
{
    // The adapter cannot carry 38400 or 57600.
    OptHITROST[kSpeedIndex38400]->setEnabled(!infraredOn);
    OptHITROST[kSpeedIndex57600]->setEnabled(!infraredOn);
}

} // namespace dalvex
