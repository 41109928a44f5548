#include "form_main.h"

#include "engine_binding.h"
#include "input_box.h"
#include "language.h"
#include "operator_texts.h"
#include "option_string.h"
#include "program_starter.h"
#include "program_icon.h"
#include "single_instance.h"
#include "termination_signals.h"
#include "viewers.h"

#include <zumo/version.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace dalvex {
namespace {

const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");

bool batchMode() { return qEnvironmentVariable("DALVEX_BATCH") == QLatin1String("1"); }

QString flagText(bool on) { return on ? kOn : kOff; }

// A caption that does not follow the language.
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

constexpr int kSpeedIndex115200 = 2;
constexpr int kSpeedIndex38400 = 3;
constexpr int kSpeedIndex57600 = 4;

} // namespace

FormMain::FormMain(const RunsFactory &makeRuns, QWidget *parent)
    : QMainWindow(parent),
      m_runs(makeRuns ? makeRuns(*this, m_messages) : std::make_unique<Runs>(*this, m_messages))
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(tr0(Text::WindowTitle));
    setWindowIcon(programIcon()); // dialogs with this parent inherit it
    endProcess = [](int exitCode) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    };
    buildWindow();
    connectHandlers();
    applyFixedCaptions(*this);
    RunOptions &o = options();
    m_editRows = {{
        {CheckPosVNOS, TextDirOUT, LabelDirPOS, CheckPosACTIVE, &o.sPA, QStringLiteral("sPA"), &o.dirSend,
         QStringLiteral("sPD"), true},
        {CheckSprVNOS, TextDirIN, LabelDirSPR, CheckSprACTIVE, &o.sSA, QStringLiteral("sSA"), &o.dirReceive,
         QStringLiteral("sSD"), true},
        {CheckProgOutVNOS, TextProgOUT, LabelProgOUT, CheckProgOutACT, &o.sPPA, QStringLiteral("sPPA"),
         &o.programSend, QStringLiteral("sPP"), false},
        {CheckProgInVNOS, TextProgIN, LabelProgIN, CheckProgInACT, &o.sSPA, QStringLiteral("sSPA"),
         &o.programReceive, QStringLiteral("sSP"), false},
    }};
}

FormMain::~FormMain() = default;

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------

void FormMain::buildWindow()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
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
    mnuJezik = named(menuBar()->addMenu(tr0(Text::LanguageMenu)), "mnuJezik");
    mnuSLO = named(mnuJezik->addAction(tr0(Text::SlovenianMenu)), "mnuSLO");
    mnuCRO = named(mnuJezik->addAction(tr0(Text::CroatianMenuAtStart)), "mnuCRO");
    mnuSLO->setCheckable(true);
    mnuCRO->setCheckable(true);
    mnuSLO->setChecked(true);
    menuPOMOC = named(menuBar()->addMenu(tr0(Text::HelpMenu)), "menuPOMOC");
    mnuNAV = named(menuPOMOC->addAction(tr0(Text::InstructionsMenu)), "mnuNAV");
    mnuLOG = named(menuPOMOC->addAction(tr0(Text::LogMenu)), "mnuLOG");
    menuPROG = named(menuPOMOC->addAction(tr0(Text::AboutMenu)), "menuPROG");
    Update = named(menuPOMOC->addAction(tr0(Text::UpdateMenu)), "Update");

    TimerWKP = named(new QTimer(this), "TimerWKP");
    TimerWKP->setInterval(30);

    resize(640, 560);
}

void FormMain::connectHandlers()
{
    for (int i = 0; i < 16; ++i)
        connect(OptCom[i], &QRadioButton::clicked, this, [this, i] { OptCom_Click(i); });
    for (int i = 0; i < 5; ++i)
        connect(OptHITROST[i], &QRadioButton::clicked, this, [this, i] { OptHITROST_Click(i); });
    const std::initializer_list<std::pair<QAbstractButton *, void (FormMain::*)()>> clicks{
        {CheckJET, &FormMain::CheckJET_Click},
        {CheckPosACTIVE, &FormMain::CheckPosACTIVE_Click},
        {CheckSprACTIVE, &FormMain::CheckSprACTIVE_Click},
        {CheckProgOutACT, &FormMain::CheckProgOutACT_Click},
        {CheckProgInACT, &FormMain::CheckProgInACT_Click},
        {CheckPosVNOS, &FormMain::CheckPosVNOS_Click},
        {CheckSprVNOS, &FormMain::CheckSprVNOS_Click},
        {CheckProgOutVNOS, &FormMain::CheckProgOutVNOS_Click},
        {CheckProgInVNOS, &FormMain::CheckProgInVNOS_Click},
        {CheckIdVnos, &FormMain::CheckIdVnos_Click},
        {CheckIDpreverjanje, &FormMain::CheckIDpreverjanje_Click},
        {CheckArhivaIN, &FormMain::CheckArhivaIN_Click},
        {CheckArhivaOut, &FormMain::CheckArhivaOut_Click},
        {CmdFilek, &FormMain::CmdFilek_Click},
        {CommandDownload, &FormMain::CommandDownload_Click},
        {CommandUpload, &FormMain::CommandUpload_Click},
        {CommandExec, &FormMain::CommandExec_Click},
        {CmdIZLAZ, &FormMain::CmdIZLAZ_Click},
    };
    for (const auto &[button, handler] : clicks)
        connect(button, &QAbstractButton::clicked, this, [this, h = handler] { (this->*h)(); });
    connect(mnuSLO, &QAction::triggered, this, &FormMain::mnuSLO_Click);
    connect(mnuCRO, &QAction::triggered, this, &FormMain::mnuCRO_Click);
    connect(mnuNAV, &QAction::triggered, this, &FormMain::mnuNAV_Click);
    connect(mnuLOG, &QAction::triggered, this, &FormMain::mnuLOG_Click);
    connect(menuPROG, &QAction::triggered, this, &FormMain::menuPROG_Click);
    connect(Update, &QAction::triggered, this, &FormMain::Update_Click);
    connect(TimerWKP, &QTimer::timeout, this, &FormMain::TimerWKP_Timer);
    TextFileName->installEventFilter(this);
    TextOptions->installEventFilter(this);
}

bool FormMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == TextFileName) {
            TextFileName_DblClick();
            return true;
        }
        if (watched == TextOptions) {
            TextOptions_DblClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FormMain::closeEvent(QCloseEvent *event)
{
    if (m_transferRunning) {
        event->ignore(); // the window goes with the program, after the abort
        requestEnd();
        return;
    }
    // Wake-up mode answers a close at its next look at the line.
    if (m_closeDeferred) {
        m_closeRequested = true;
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload();
}

void FormMain::requestEnd()
{
    if (!m_transferRunning)
        Form_Unload();
    m_endRequested = true;
    CallAbortZumo();
}

// ---------------------------------------------------------------------------
// Message sink
// ---------------------------------------------------------------------------

void FormMain::appendTextLog(const QString &text)
{
    QTextCursor cursor = TextLog->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    TextLog->setTextCursor(cursor);
    TextLog->ensureCursorVisible();
}

void FormMain::showMessageBox(const QString &title, const QString &text, MessageIcon icon)
{
    if (batchMode())
        return;
    QMessageBox::Icon boxIcon = QMessageBox::Critical;
    if (icon == MessageIcon::Exclamation)
        boxIcon = QMessageBox::Warning;
    else if (icon == MessageIcon::Information)
        boxIcon = QMessageBox::Information;
    QMessageBox box(boxIcon, title, text, QMessageBox::Ok, this);
    box.exec();
}

void FormMain::beep() { QApplication::beep(); }

// ---------------------------------------------------------------------------
// Start-up and shutdown
// ---------------------------------------------------------------------------

void FormMain::Form_Load()
{
    // Fresh flags. The program directory is known before anything can be
    //    reported, so that every message reaches its log.
    m_messages.suppressBoxes = false;
    runState().wakeUp = false;
    startup = false;
    if (!m_termination)
        m_termination = std::make_unique<TerminationSignals>([this](int) { requestEnd(); });
    options().programDir = programDirectory();
    m_messages.programDir = options().programDir;
    const QString &programDir = options().programDir;
    if (!acceptablePath(programDir))
        Form_Unload();

    try {
        // Stored settings through the controls' own handlers.
        startup = true;
        bool wrongSetting = false;
        try {
            wrongSetting = loadSettings();
        } catch (...) {
            startup = false;
            throw;
        }
        startup = false;

        // One copy at a time.
        if (!m_instance)
            m_instance = std::make_unique<SingleInstance>(instanceLockPath());
        if (m_instance->anotherCopyRunning() && !severalCopies) {
            for (int i = 0; i < 3; ++i) {
                beep();
                if (i < 2)
                    QThread::msleep(150); // three beeps, not one long one
            }
            endProcess(kExitSecondCopy);
            throw ProgramEnd{kExitSecondCopy};
        }

        // Place and show; an unattended run is visible too.
        placeAndShow(*this, posX, posY);

        // Directories and port options.
        lblProgPath->setText(programDir);
        options().archiveDir = programDir + QStringLiteral("ARHIV/");
        infraredItem = QStringLiteral("+I\"libZumoeesi.so\" ");
        ZapisPODATKOV();

        // A wrong stored value: the installation must be repeated.
        if (wrongSetting) {
            m_messages.IzpisNAPAK(Msg::SettingsWrong);
            Form_Unload();
        }

        // An active box without its field has nothing to act on.
        disableEmptyActiveBoxes();

        Label3->setText(tr0(Text::ProgramVersionLabel) + QStringLiteral(ZUMO_VERSION));

        // The engine answers, or the program cannot do its job.
        const QString engineVersion = CallGetZumoDllVersion();
        if (engineVersion.isEmpty()) {
            m_messages.IzpisNAPAK(Msg::EngineMissing);
            Form_Unload();
        }
        LabelDllVersion->setText(tr0(Text::EngineVersionLabel) + engineVersion);

        // Captions of the stored language.
        SpremembaZASLONA(*this, language);

        // No identity work files of an earlier run; the archive folder exists.
        m_runs->deleteIdentityFiles();
        m_runs->MakePath(options().archiveDir, QString());

        // An unattended run ends the process from inside.
        ProcessCommandLine();
    } catch (const RunTimeFailure &failure) {
        if (failure.kind == RunTimeFailure::Kind::FileNotFound
            || failure.kind == RunTimeFailure::Kind::InvalidArgument)
            return; // start-up ends here; the window stays for the operator
        showRunTimeFailure(failure);
        Form_Unload();
    }
}

void FormMain::showRunTimeFailure(const RunTimeFailure &failure)
{
    m_messages.IzpisNAPAK(Msg::StartUpFailure,
                          {.errorNumber = failure.number, .errorDescription = failure.description});
}

void FormMain::Form_Unload()
{
    CallAbortZumo();
    m_runs->deleteIdentityFiles();
    if (m_instance)
        m_instance->release();
    const int exitCode = m_messages.errorFlag ? 1 : 0;
    endProcess(exitCode);
    throw ProgramEnd{exitCode};
}

void FormMain::ProcessCommandLine()
{
    const QString exe = QCoreApplication::applicationFilePath();
    m_runs->runCommandLine(exe.isEmpty() ? QStringLiteral("Dalvex")
                                         : QFileInfo(exe).absolutePath() + QLatin1Char('/')
                                               + QFileInfo(exe).completeBaseName(),
                           commandLine);
}

void FormMain::CmdIZLAZ_Click() { Form_Unload(); }

void FormMain::Update_Click()
{
    // A started updater replaces the program, so the program ends. One that
    // cannot be started replaces nothing: the operator is told why and keeps
    // working.
    QString why;
    if (!startDetached(QStringLiteral("Updater"), {QStringLiteral("/Dalvex"), QStringLiteral("Dalvex")}, why)) {
        m_messages.IzpisNAPAK(Msg::UpdaterNotStarted, {.errorDescription = why});
        return;
    }
    Form_Unload();
}

void FormMain::TimerWKP_Timer() { m_runs->callTerminal(); }

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

QString FormMain::scramble(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString copy = text;
    return scrambler.Pretvorba(copy, kSettingsScrambleKey, kSettingsScrambleKey, kSettingsScrambleKey);
}

void FormMain::applyFlag(QCheckBox *box, const QString &text, void (FormMain::*handler)())
{
    // A change of value runs the box's handler, which writes the value back;
    // an unchanged value runs nothing.
    const bool on = text == kOn;
    if (box->isChecked() != on) {
        box->setChecked(on);
        (this->*handler)();
    }
}

bool FormMain::loadSettings()
{
    const StoredSettings stored = readStoredSettings(m_settings, [this](const QString &t) { return scramble(t); });
    if (stored.port != 0) {
        OptCom[stored.port - 1]->setChecked(true);
        OptCom_Click(stored.port - 1);
    }
    if (stored.speed != 0) {
        const auto index = static_cast<int>(std::find(kSpeedOfIndex.begin(), kSpeedOfIndex.end(), stored.speed)
                                            - kSpeedOfIndex.begin());
        OptHITROST[index]->setChecked(true);
        OptHITROST_Click(index);
    }
    if (stored.infrared == 1 && !CheckJET->isChecked()) {
        CheckJET->setChecked(true);
        CheckJET_Click();
    } else if (stored.infrared == 0) {
        CheckJET->setChecked(false);
        infrared = 0;
        setSpeedButtons(false);
    }
    if (stored.language >= 0)
        setLanguageMenu(stored.language, false);

    // A field that could never be quoted whole stays empty.
    const auto field = [this](QString &value, const QString &text, QLineEdit *edit) {
        value = acceptablePath(text) ? text : QString();
        edit->setText(value);
    };
    RunOptions &o = options();
    field(o.dirSend, stored.dirSend, TextDirOUT);
    applyFlag(CheckPosACTIVE, o.sPA = stored.sPA, &FormMain::CheckPosACTIVE_Click);
    field(o.dirReceive, stored.dirReceive, TextDirIN);
    applyFlag(CheckSprACTIVE, o.sSA = stored.sSA, &FormMain::CheckSprACTIVE_Click);
    applyFlag(CheckIdVnos, o.sID = stored.sID, &FormMain::CheckIdVnos_Click);
    field(o.programReceive, stored.programReceive, TextProgIN);
    applyFlag(CheckProgInACT, o.sSPA = stored.sSPA, &FormMain::CheckProgInACT_Click);
    field(o.programSend, stored.programSend, TextProgOUT);
    applyFlag(CheckProgOutACT, o.sPPA = stored.sPPA, &FormMain::CheckProgOutACT_Click);

    options().sIDp = stored.sIDp;
    if (options().sIDp == kOn && options().sID == kOn) {
        CheckIDpreverjanje->setEnabled(true);
        applyFlag(CheckIDpreverjanje, kOn, &FormMain::CheckIDpreverjanje_Click);
    } else if (options().sIDp == kOff && options().sID == kOn) {
        CheckIDpreverjanje->setEnabled(true);
        CheckIDpreverjanje->setChecked(false);
    } else {
        CheckIDpreverjanje->setChecked(false);
        CheckIDpreverjanje->setEnabled(false);
        options().sIDp = kOff;
    }

    if (stored.archiveIn == kOn || stored.archiveIn == kOff)
        applyFlag(CheckArhivaIN, stored.archiveIn, &FormMain::CheckArhivaIN_Click);
    if (stored.archiveOut == kOn || stored.archiveOut == kOff)
        applyFlag(CheckArhivaOut, stored.archiveOut, &FormMain::CheckArhivaOut_Click);

    severalCopies = stored.severalCopies;
    posX = stored.posX;
    posY = stored.posY;
    if (!posX.isEmpty())
        toWholeNumber(posX);
    if (!posY.isEmpty())
        toWholeNumber(posY);

    return stored.wrong;
}

void FormMain::ZapisPODATKOV()
{
    options().portOptions = portOptionsText(infrared == 1, infraredItem, port, speed);
}

void FormMain::OptCom_Click(int index)
{
    port = index + 1;
    m_settings.write(QStringLiteral("sLEFT"), QString::number(port));
    ZapisPODATKOV();
}

void FormMain::OptHITROST_Click(int index)
{
    speed = kSpeedOfIndex[index];
    m_settings.write(QStringLiteral("sRIGHT"), QString::number(speed));
    ZapisPODATKOV();
}

void FormMain::setSpeedButtons(bool infraredOn)
{
    // The adapter cannot carry 38400 or 57600.
    OptHITROST[kSpeedIndex38400]->setEnabled(!infraredOn);
    OptHITROST[kSpeedIndex57600]->setEnabled(!infraredOn);
}

void FormMain::CheckJET_Click()
{
    if (CheckJET->isChecked()) {
        infrared = 1;
        setSpeedButtons(true);
        if (!infraredCarries(speed)) {
            speed = kInfraredSpeed;
            OptHITROST[kSpeedIndex115200]->setChecked(true);
            m_settings.write(QStringLiteral("sRIGHT"), QString::number(kInfraredSpeed));
        }
    } else {
        infrared = 0;
        setSpeedButtons(false);
    }
    m_settings.write(QStringLiteral("sUP"), flagText(infrared == 1));
    ZapisPODATKOV();
}

void FormMain::activeClicked(QCheckBox *box, QString &flag, const QString &key)
{
    flag = flagText(box->isChecked());
    m_settings.write(key, flag);
    ApplyCycleMask(0);
}

void FormMain::CheckPosACTIVE_Click() { activeClicked(CheckPosACTIVE, options().sPA, QStringLiteral("sPA")); }
void FormMain::CheckSprACTIVE_Click() { activeClicked(CheckSprACTIVE, options().sSA, QStringLiteral("sSA")); }
void FormMain::CheckProgOutACT_Click() { activeClicked(CheckProgOutACT, options().sPPA, QStringLiteral("sPPA")); }
void FormMain::CheckProgInACT_Click() { activeClicked(CheckProgInACT, options().sSPA, QStringLiteral("sSPA")); }

void FormMain::CheckPosVNOS_Click() { editModeClicked(m_editRows[0]); }
void FormMain::CheckSprVNOS_Click() { editModeClicked(m_editRows[1]); }
void FormMain::CheckProgOutVNOS_Click() { editModeClicked(m_editRows[2]); }
void FormMain::CheckProgInVNOS_Click() { editModeClicked(m_editRows[3]); }

void FormMain::editModeClicked(EditRow &row)
{
    if (row.entry->isChecked()) {
        // Open: only this field can change, and no transfer can start.
        row.field->setEnabled(true);
        row.field->setFocus();
        row.field->selectAll();
        row.heading->setEnabled(true);
        for (EditRow &other : m_editRows) {
            if (&other != &row)
                other.entry->setEnabled(false);
            other.active->setEnabled(false);
        }
        CommandDownload->setEnabled(false);
        CommandUpload->setEnabled(false);
        CheckIdVnos->setEnabled(false);
        return;
    }

    if (!acceptablePath(row.field->text()))
        row.field->setText(*row.value); // the stored value stays

    row.field->setEnabled(false);
    row.heading->setEnabled(false);
    for (EditRow &other : m_editRows) {
        if (&other == &row)
            continue;
        other.entry->setEnabled(true);
        if (!other.field->text().isEmpty())
            other.active->setEnabled(true);
    }
    CommandDownload->setEnabled(true);
    CommandUpload->setEnabled(true);
    CheckIdVnos->setEnabled(true);

    if (!row.field->text().isEmpty()) {
        row.active->setEnabled(true);
    } else {
        // Nothing to act on: the active flag goes off with the text.
        row.active->setChecked(false);
        row.active->setEnabled(false);
        *row.flag = kOff;
        m_settings.write(row.activeKey, kOff);
        ApplyCycleMask(0);
    }

    QString text = row.field->text();
    if (row.leadingBackslashRule && text.startsWith(QLatin1Char('\\'))) {
        text.prepend(QLatin1Char('.'));
        row.field->setText(text);
    }
    *row.value = text;
    m_settings.write(row.key, scramble(text));
}

bool FormMain::acceptablePath(const QString &path)
{
    // Every path goes into an option string or a command line between
    // double quotes: one that holds a quote could never be named whole.
    if (!path.contains(u'"'))
        return true;
    m_messages.IzpisNAPAK(Msg::PathWithQuote, {.errorDescription = path});
    return false;
}

void FormMain::disableEmptyActiveBoxes()
{
    for (EditRow &row : m_editRows)
        if (row.field->text().isEmpty())
            row.active->setEnabled(false);
}

void FormMain::CheckIdVnos_Click()
{
    if (CheckIdVnos->isChecked()) {
        options().sID = kOn;
        CheckIDpreverjanje->setEnabled(true);
    } else {
        options().sID = kOff;
        CheckIDpreverjanje->setEnabled(false);
        CheckIDpreverjanje->setChecked(false);
        options().sIDp = kOff;
        m_settings.write(QStringLiteral("sIDp"), kOff);
    }
    m_settings.write(QStringLiteral("sID"), options().sID);
    ApplyCycleMask(0);
}

void FormMain::CheckIDpreverjanje_Click()
{
    options().sIDp = flagText(CheckIDpreverjanje->isChecked());
    m_settings.write(QStringLiteral("sIDp"), options().sIDp);
    ApplyCycleMask(0);
}

void FormMain::archiveClicked(QCheckBox *box, bool &flag, const QString &key)
{
    flag = box->isChecked();
    if (!startup)
        m_messages.IzpisNAPAK(flag ? Msg::ArchivingOn : Msg::ArchivingOff);
    m_settings.write(key, flagText(flag));
}

void FormMain::CheckArhivaIN_Click() { archiveClicked(CheckArhivaIN, options().archiveReceive, QStringLiteral("sRZI")); }
void FormMain::CheckArhivaOut_Click() { archiveClicked(CheckArhivaOut, options().archiveSend, QStringLiteral("sRZO")); }

void FormMain::TextFileName_DblClick()
{
    TextFileName->setFocus();
    TextFileName->setSelection(0, static_cast<int>(TextFileName->text().size()));
}

void FormMain::TextOptions_DblClick()
{
    TextOptions->setFocus();
    TextOptions->setSelection(0, static_cast<int>(TextOptions->text().size()));
}

void FormMain::CmdFilek_Click() { TextFileName->setText(tr0(Text::TerminalNameButton)); }

// ---------------------------------------------------------------------------
// Language and help menu
// ---------------------------------------------------------------------------

void FormMain::setLanguageMenu(int newLanguage, bool chosenInMenu)
{
    language = newLanguage;
    m_messages.language = newLanguage;
    options().language = newLanguage;
    mnuSLO->setChecked(newLanguage == 0);
    mnuCRO->setChecked(newLanguage == 1);
    // Choosing Croatian in the menu takes the access key from the Slovenian
    // entry; a stored choice keeps it.
    mnuSLO->setText(newLanguage == 1 && chosenInMenu ? tr0(Text::SlovenianMenuWithoutKey) : tr0(Text::SlovenianMenu));
    mnuCRO->setText(tr0(Text::CroatianMenu));
}

void FormMain::mnuCRO_Click()
{
    setLanguageMenu(1, true);
    m_settings.write(QStringLiteral("sDOWN"), kOn);
    SpremembaZASLONA(*this, language);
}

void FormMain::mnuSLO_Click()
{
    setLanguageMenu(0, true);
    m_settings.write(QStringLiteral("sDOWN"), kOff);
    SpremembaZASLONA(*this, language);
}

void FormMain::mnuLOG_Click() { openLogViewer(this, options().programDir, language); }
void FormMain::mnuNAV_Click() { openInstructions(this, options().programDir, language); }
void FormMain::menuPROG_Click() { openAbout(this); }

// ---------------------------------------------------------------------------
// The transfer runs are in transfer_commands.cpp and wake_test.cpp, cycle
// and wake-up modes in cycle_mode.cpp.
// ---------------------------------------------------------------------------

int FormMain::currentMask() const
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

void FormMain::ApplyCycleMask(int mask) { m_runs->applyCycleMask(mask); }

void FormMain::showCycleMask(int mask, int markedMask)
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

// ---------------------------------------------------------------------------
// Transfer runs: the fields' values go with the call
// ---------------------------------------------------------------------------

RunRequest FormMain::fieldRequest() const { return {TextFileName->text(), TextOptions->text()}; }

void FormMain::CommandDownload_Click() { m_runs->send(fieldRequest()); }
void FormMain::CommandUpload_Click() { m_runs->receive(fieldRequest()); }

void FormMain::CommandExec_Click()
{
    CommandExec->setEnabled(false);
    TextFileName->setText(m_runs->wakeTest());
    CommandExec->setEnabled(true);
}

// ---------------------------------------------------------------------------
// RunHost
// ---------------------------------------------------------------------------

QString FormMain::ask(const QString &prompt, const QString &title) { return inputBox(this, prompt, title); }

void FormMain::showPlainBox(const QString &title, const QString &text)
{
    if (m_messages.batchMode) {
        appendTextLog(title + QLatin1Char('\n') + text + QLatin1Char('\n'));
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, this);
    box.exec();
}

void FormMain::processEvents() { QCoreApplication::processEvents(); }

void FormMain::showProgramWait(const QString &caption, int percent)
{
    if (percent < 0) {
        if (m_programWaitShown) {
            LabelLog->setPalette(m_savedLogPalette);
            LabelLog->setText(m_savedLogCaption);
            ProgressBar1->setVisible(false);
            m_programWaitShown = false;
        }
        return;
    }
    if (!m_programWaitShown) {
        m_savedLogCaption = LabelLog->text();
        m_savedLogPalette = LabelLog->palette();
        QPalette red = m_savedLogPalette;
        red.setColor(QPalette::Window, QColor(255, 0, 0));
        LabelLog->setPalette(red);
        ProgressBar1->setValue(percent);
        ProgressBar1->setVisible(true);
        LabelLog->setText(caption);
        m_programWaitShown = true;
        return;
    }
    ProgressBar1->setValue(percent);
}

void FormMain::enterWakeUpMode()
{
    CommandDownload->setEnabled(false);
    CommandUpload->setEnabled(false);
    CmdIZLAZ->setEnabled(false);
}

void FormMain::setWakeTimer(bool calling)
{
    if (calling)
        TimerWKP->start();
    else
        TimerWKP->stop();
}

void FormMain::deferClose(bool deferred) { m_closeDeferred = deferred; }

} // namespace dalvex
