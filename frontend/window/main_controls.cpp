/*
 * Creates every main-window control in code and arranges it in nested layouts under one central
 * widget. Each control gets an object name, so the caption tables and other code can find it by
 * name. The order is: port and speed groups, a 4 by 4 grid of directory and program rows, the flag
 * boxes, the file name and command buttons, the log, the status line, then the menus and a timer.
 * Once the controls exist, the fixed captions and then language 0's captions are filled in. The
 * other methods tie the six run flags to their check boxes: they read the ticked boxes as a mask,
 * mark a mask's boxes red, and limit the speed buttons when infrared is on.
 */
#include "main_controls.h"

#include "language.h"
#include "port_devices.h"
#include "stored_settings.h"

#include <QCheckBox>
#include <QComboBox>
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

namespace dalvex {
namespace {

// Sets the object name and returns the same pointer with its own type, so a control can be made,
// named and stored in one expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox *checkBox(const char *name) { return named(new QCheckBox, name); }
QLabel *label(const char *name) { return named(new QLabel, name); }

} // namespace

void MainControls::buildInto(QMainWindow &window)
{
    // Controls made here without a parent come under this central widget once their layouts are
    // set on it, and the window owns the central widget.
    auto *central = new QWidget(&window);
    central->setObjectName(QStringLiteral("centralWidget"));
    window.setCentralWidget(central);
    auto *outer = new QVBoxLayout(central);

    // Port, speed and infrared adapter.
    FrameCOM = named(new QGroupBox, "FrameCOM");
    auto *comGrid = new QGridLayout(FrameCOM);
    for (int i = 0; i < kPortCount; ++i) {
        // Row i / 8, column i % 8, so eight buttons fit a row: index 9 goes to row 1, column 1.
        OptCom[i] = new QRadioButton;
        OptCom[i]->setObjectName(QStringLiteral("OptCom%1").arg(i));
        comGrid->addWidget(OptCom[i], i / 8, i % 8);
    }
    // The device the chosen number means; a USB adapter is picked here.
    ComboDevice = new QComboBox;
    ComboDevice->setObjectName(QStringLiteral("ComboDevice"));
    // Editable so a device can be typed in. NoInsert keeps a typed entry out of the list.
    ComboDevice->setEditable(true);
    ComboDevice->setInsertPolicy(QComboBox::NoInsert);
    ComboDevice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The device box takes row 2 and spans all eight columns, below the port buttons of rows 0 and
    // 1.
    comGrid->addWidget(ComboDevice, 2, 0, 1, 8);
    FrameHITROST = named(new QGroupBox, "FrameHITROST");
    auto *speedRow = new QHBoxLayout(FrameHITROST);
    // One button per entry of kSpeedOfIndex. OptHITROST is sized from the same table, so every
    // index is in range.
    for (int i = 0; i < static_cast<int>(kSpeedOfIndex.size()); ++i) {
        OptHITROST[i] = new QRadioButton;
        OptHITROST[i]->setObjectName(QStringLiteral("OptHITROST%1").arg(i));
        speedRow->addWidget(OptHITROST[i]);
    }
    CheckJET = checkBox("CheckJET");
    speedRow->addWidget(CheckJET);
    auto *portRow = new QHBoxLayout;
    // Stretch factors 3 and 2 share the row's width between the port group and the speed group
    // about 3 to 2.
    portRow->addWidget(FrameCOM, 3);
    portRow->addWidget(FrameHITROST, 2);
    outer->addLayout(portRow);

    // Directories and programs: heading, entry box, field, active box.
    auto *grid = new QGridLayout;
    // Row 0 holds only this heading, centred over column 3 where the active boxes sit.
    LabelAKTIV = label("LabelAKTIV");
    grid->addWidget(LabelAKTIV, 0, 3, Qt::AlignCenter);
    LabelDirPOS = label("LabelDirPOS");
    LabelDirSPR = label("LabelDirSPR");
    LabelProgOUT = label("LabelProgOUT");
    LabelProgIN = label("LabelProgIN");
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
    // Each row is heading, entry box, field, active box. The rows go in at grid row r + 1 because
    // row 0 holds LabelAKTIV.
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
    // Only the field column stretches, so a wider window widens the entry fields alone.
    grid->setColumnStretch(2, 1);
    outer->addLayout(grid);

    // Identity and archiving.
    auto *flagsRow = new QHBoxLayout;
    CheckIdVnos = checkBox("CheckIdVnos");
    CheckIDpreverjanje = checkBox("CheckIDpreverjanje");
    CheckArhivaOut = checkBox("CheckArhivaOut");
    CheckArhivaIN = checkBox("CheckArhivaIN");
    // The casts give the braced list one element type, QWidget *, which the range-for needs to
    // deduce it.
    for (QWidget *w : {static_cast<QWidget *>(CheckIdVnos), static_cast<QWidget *>(CheckIDpreverjanje),
             static_cast<QWidget *>(CheckArhivaOut), static_cast<QWidget *>(CheckArhivaIN)})
        flagsRow->addWidget(w);
    flagsRow->addStretch();
    outer->addLayout(flagsRow);

    // File name, options and the commands.
    auto *fileGrid = new QGridLayout;
    Label1 = label("Label1");
    LabelOption = label("LabelOption");
    TextFileName = named(new QLineEdit, "TextFileName");
    TextOptions = named(new QLineEdit, "TextOptions");
    CmdFilek = named(new QPushButton, "CmdFilek");
    fileGrid->addWidget(Label1, 0, 0);
    fileGrid->addWidget(TextFileName, 0, 1);
    fileGrid->addWidget(CmdFilek, 0, 2);
    fileGrid->addWidget(LabelOption, 1, 0);
    // The options field spans columns 1 and 2, under the file name field and its button.
    fileGrid->addWidget(TextOptions, 1, 1, 1, 2);
    outer->addLayout(fileGrid);

    auto *commandRow = new QHBoxLayout;
    CommandDownload = named(new QPushButton, "CommandDownload");
    CommandUpload = named(new QPushButton, "CommandUpload");
    CommandExec = named(new QPushButton, "CommandExec");
    CmdIZLAZ = named(new QPushButton, "CmdIZLAZ");
    commandRow->addWidget(CommandDownload);
    commandRow->addWidget(CommandUpload);
    commandRow->addWidget(CommandExec);
    commandRow->addStretch();
    commandRow->addWidget(CmdIZLAZ);
    outer->addLayout(commandRow);

    // The log and the status lines.
    auto *logHead = new QHBoxLayout;
    LabelLog = label("LabelLog");
    // Lets the label paint its palette's background colour, which a plain label does not draw.
    LabelLog->setAutoFillBackground(true);
    ProgressBar1 = named(new QProgressBar, "ProgressBar1");
    // The bar starts hidden, with a range of 0 to 100.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setVisible(false);
    lblIZPIS = label("lblIZPIS");
    logHead->addWidget(LabelLog);
    logHead->addWidget(ProgressBar1, 1);
    logHead->addStretch();
    logHead->addWidget(lblIZPIS);
    outer->addLayout(logHead);
    TextLog = named(new QPlainTextEdit, "TextLog");
    // Read-only, so the operator cannot type into the log.
    TextLog->setReadOnly(true);
    outer->addWidget(TextLog, 1);

    auto *statusRow = new QHBoxLayout;
    lblProgPath = label("lblProgPath");
    Label2 = label("Label2");
    LabelDllVersion = label("LabelDllVersion");
    Label3 = label("Label3");
    statusRow->addWidget(lblProgPath, 1);
    statusRow->addWidget(Label2);
    statusRow->addWidget(LabelDllVersion);
    statusRow->addWidget(Label3);
    outer->addLayout(statusRow);

    // Menus.
    mnuJezik = named(window.menuBar()->addMenu(QString()), "mnuJezik");
    mnuSLO = named(mnuJezik->addAction(QString()), "mnuSLO");
    mnuCRO = named(mnuJezik->addAction(QString()), "mnuCRO");
    mnuSLO->setCheckable(true);
    mnuCRO->setCheckable(true);
    // mnuSLO starts checked to match the language 0 captions applied at the end.
    mnuSLO->setChecked(true);
    menuPOMOC = named(window.menuBar()->addMenu(QString()), "menuPOMOC");
    mnuNAV = named(menuPOMOC->addAction(QString()), "mnuNAV");
    mnuLOG = named(menuPOMOC->addAction(QString()), "mnuLOG");
    menuPROG = named(menuPOMOC->addAction(QString()), "menuPROG");
    Update = named(menuPOMOC->addAction(QString()), "Update");

    TimerWKP = named(new QTimer(&window), "TimerWKP");
    // The 30 ms interval is only set here. The timer is not started in this code.
    TimerWKP->setInterval(30);

    window.resize(640, 560);

    // Every caption comes from the catalogue through the captions table.
    applyFixedCaptions(window);
    SpremembaZASLONA(window, 0);
}

// Maps each of the six flags to its box. nullptr comes back only for a value outside the switch's
// cases.
QCheckBox *MainControls::runFlagBox(RunFlag flag) const
{
    switch (flag) {
    case RunFlag::IdEntry: return CheckIdVnos;
    case RunFlag::IdCheck: return CheckIDpreverjanje;
    case RunFlag::OwnSendDir: return CheckPosACTIVE;
    case RunFlag::ProgramBeforeSend: return CheckProgOutACT;
    case RunFlag::OwnReceiveDir: return CheckSprACTIVE;
    case RunFlag::ProgramAfterReceive: return CheckProgInACT;
    }
    return nullptr;
}

int MainControls::currentMask() const
{
    RunFlags ticked;
    // Each flag's box state goes into a RunFlags set, whose mask() packs them into the option
    // mask. This relies on runFlagBox giving a box for every flag in kRunFlags, since the result
    // is dereferenced.
    for (const RunFlagFacts &facts : kRunFlags)
        ticked[facts.flag] = runFlagBox(facts.flag)->isChecked();
    return ticked.mask();
}

// A box is red when its flag's maskBit is set in markedMask. Every other box loses its style
// sheet, which clears any earlier marking.
void MainControls::markCycleMask(int mask, int markedMask)
{
    // The boxes of the last mask > 0 are red; the label shows the window's
    // own mask beside the one applied.
    for (const RunFlagFacts &facts : kRunFlags)
        runFlagBox(facts.flag)
            ->setStyleSheet((markedMask & facts.maskBit) != 0
                    ? QStringLiteral("QCheckBox { background-color: #ff0000; }")
                    : QString());
    // Example: with boxes ticked for mask 5 and an applied mask of 3, the label reads "5/3".
    lblIZPIS->setText(QStringLiteral("%1/%2").arg(currentMask()).arg(mask));
}

void MainControls::setSpeedButtons(bool infraredOn)
{
    // With infrared off, every speed button is enabled. With it on, only the speeds that
    // infraredCarries accepts stay enabled.
    for (std::size_t i = 0; i < OptHITROST.size(); ++i)
        OptHITROST[i]->setEnabled(!infraredOn || infraredCarries(kSpeedOfIndex[i]));
}

} // namespace dalvex
