#include "form_main.h"

#include "command_line.h"
#include "engine_binding.h"
#include "input_box.h"
#include "language.h"
#include "operator_texts.h"
#include "program_icon.h"
#include "program_starter.h"
#include "single_instance.h"
#include "termination_signals.h"
#include "viewers.h"
#include "window_placement.h"

#include <zumo/version.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace dalvex {

FormMain::FormMain(const RunsFactory &makeRuns, QWidget *parent)
    : QMainWindow(parent)
    , m_runs(makeRuns ? makeRuns(*this, m_messages) : std::make_unique<Runs>(*this, m_messages))
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowIcon(programIcon()); // dialogs with this parent inherit it
    endProcess = [](int exitCode) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    };
    buildInto(*this);
    m_panel = std::make_unique<SettingsPanel>(*this, *this, m_settings, *m_runs);
    connectHandlers();
}

FormMain::~FormMain() = default;

void FormMain::connectHandlers()
{
    const std::initializer_list<std::pair<QAbstractButton *, void (FormMain::*)()>> clicks{
        {CmdFilek, &FormMain::CmdFilek_Click},
        {CommandDownload, &FormMain::CommandDownload_Click},
        {CommandUpload, &FormMain::CommandUpload_Click},
        {CommandExec, &FormMain::CommandExec_Click},
        {CmdIZLAZ, &FormMain::CmdIZLAZ_Click},
    };
    for (const auto &[button, handler] : clicks)
        connect(button, &QAbstractButton::clicked, this, [this, h = handler] { (this->*h)(); });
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
    if (m_runs->wakeTestRunning()) {
        event->ignore(); // the window goes once the test has closed the line
        m_endAfterWakeTest = true;
        m_runs->cancelWakeTest();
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
    if (m_runs->wakeTestRunning()) {
        m_endAfterWakeTest = true;
        m_runs->cancelWakeTest();
        return;
    }
    if (!m_transferRunning)
        Form_Unload();
    m_endRequested = true;
    CallAbortZumo();
}

// ---------------------------------------------------------------------------
// Start-up and shutdown
// ---------------------------------------------------------------------------

void FormMain::Form_Load()
{
    // Fresh flags. The program directory is known before anything can be
    // reported, so that every message reaches its log.
    m_messages.suppressBoxes = false;
    runState().wakeUp = false;
    if (!m_termination)
        m_termination = std::make_unique<TerminationSignals>([this](int) { requestEnd(); });
    options().programDir = programDirectory();
    m_messages.programDir = options().programDir;
    if (!m_panel->acceptablePath(options().programDir))
        Form_Unload();

    try {
        loadAndShow();
        ProcessCommandLine();
    } catch (const RunTimeFailure &failure) {
        if (failure.kind == RunTimeFailure::Kind::FileNotFound || failure.kind == RunTimeFailure::Kind::InvalidArgument)
            return; // start-up ends here; the window stays for the operator
        m_messages.IzpisNAPAK(
            Msg::StartUpFailure, {.errorNumber = failure.number, .errorDescription = failure.description});
        Form_Unload();
    }
}

void FormMain::loadAndShow()
{
    SettingsPanel &panel = *m_panel;
    const bool wrongSetting = panel.loadSettings();
    endIfAnotherCopy();

    // Place and show; an unattended run is visible too.
    placeAndShow(*this, panel.posX, panel.posY);

    const QString &programDir = options().programDir;
    lblProgPath->setText(programDir);
    options().archiveDir = programDir + QStringLiteral("ARHIV/");
    panel.infraredItem = QStringLiteral("+I\"libZumoeesi.so\" ");
    panel.updatePortOptions();

    // A wrong stored value: the installation must be repeated.
    if (wrongSetting) {
        m_messages.IzpisNAPAK(Msg::SettingsWrong);
        Form_Unload();
    }
    panel.disableEmptyActiveBoxes();
    Label3->setText(fixedText(Text::ProgramVersionLabel) + QStringLiteral(ZUMO_VERSION));

    // The engine answers, or the program cannot do its job.
    const QString engineVersion = CallGetZumoDllVersion();
    if (engineVersion.isEmpty()) {
        m_messages.IzpisNAPAK(Msg::EngineMissing);
        Form_Unload();
    }
    LabelDllVersion->setText(fixedText(Text::EngineVersionLabel) + engineVersion);
    SpremembaZASLONA(*this, panel.language());

    // No identity work files of an earlier run; the archive folder exists.
    m_runs->deleteIdentityFiles();
    m_runs->MakePath(options().archiveDir, QString());
}

void FormMain::endIfAnotherCopy()
{
    if (!m_instance) {
        const QString lockPath = instanceLockPath();
        // Without a directory of its own no lock is taken: nobody else's
        // file may keep the operator out.
        if (lockPath.isEmpty())
            return;
        m_instance = std::make_unique<SingleInstance>(lockPath);
    }
    if (!m_instance->anotherCopyRunning() || m_panel->severalCopies)
        return;
    for (int i = 0; i < 3; ++i) {
        beep();
        if (i < 2)
            QThread::msleep(150); // three beeps, not one long one
    }
    endProcess(kExitSecondCopy);
    throw ProgramEnd{kExitSecondCopy};
}

void FormMain::Form_Unload()
{
    CallAbortZumo();
    // The process ends without destructors: the line's lock file goes now.
    m_runs->wakeLine.close();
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
    const RunOutcome outcome = m_runs->runCommandLine(exe.isEmpty()
            ? QStringLiteral("Dalvex")
            : QFileInfo(exe).absolutePath() + QLatin1Char('/') + QFileInfo(exe).completeBaseName(),
        commandLine);
    if (outcome == RunOutcome::EndProgram)
        Form_Unload();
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
// Commands and menus: the fields' values go with the call
// ---------------------------------------------------------------------------

void FormMain::CommandDownload_Click()
{
    if (m_runs->send({TextFileName->text(), TextOptions->text()}) == RunOutcome::EndProgram)
        Form_Unload();
}

void FormMain::CommandUpload_Click()
{
    if (m_runs->receive({TextFileName->text(), TextOptions->text()}) == RunOutcome::EndProgram)
        Form_Unload();
}

// The wake test's button cancels the test while it runs; so do Escape, a
// close of the window and a termination signal (which then end the program
// once the line is closed).
void FormMain::CommandExec_Click()
{
    if (m_runs->wakeTestRunning()) {
        m_runs->cancelWakeTest();
        return;
    }
    // The test holds port 1: no transfer meanwhile.
    const QString caption = CommandExec->text();
    CommandExec->setText(operatorText(Text::WakeTestCancelButton, m_panel->language()));
    CommandDownload->setEnabled(false);
    CommandUpload->setEnabled(false);
    TextFileName->setText(m_runs->wakeTest());
    CommandDownload->setEnabled(true);
    CommandUpload->setEnabled(true);
    CommandExec->setText(caption);
    if (m_endAfterWakeTest)
        Form_Unload();
}

void FormMain::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_runs->wakeTestRunning()) {
        m_runs->cancelWakeTest();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void FormMain::CmdFilek_Click() { TextFileName->setText(fixedText(Text::TerminalNameButton)); }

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

void FormMain::mnuLOG_Click() { openLogViewer(this, options().programDir, m_panel->language()); }
void FormMain::mnuNAV_Click() { openInstructions(this, options().programDir, m_panel->language()); }
void FormMain::menuPROG_Click() { openAbout(this); }

// ---------------------------------------------------------------------------
// RunHost
// ---------------------------------------------------------------------------

void FormMain::beep() { QApplication::beep(); }

QString FormMain::ask(const QString &prompt, const QString &title) { return inputBox(this, prompt, title); }

void FormMain::processEvents() { QCoreApplication::processEvents(); }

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

} // namespace dalvex
