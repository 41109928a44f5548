/*
 * Keeps the main window's setting controls, the stored settings and the runs' options in step. The
 * constructor describes the four directory and program fields as EditRow entries and connects
 * every setting control to its handler. The click handlers pick a row by its index, so they depend
 * on the order of that list. Each handler reads its control, updates RunOptions or the panel's
 * public fields and writes the value to the store at once. Handlers for flags that shape a run
 * also call applyCycleMask(0). loadSettings replays the stored values through the same handlers
 * with startup set, so archive handlers store the values without telling the operator.
 */
#include "settings_panel.h"

#include "serial_devices.h"

#include "command_line.h"
#include "language.h"
#include "main_controls.h"
#include "operator_texts.h"
#include "option_string.h"
#include "stored_settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <initializer_list>
#include <utility>

namespace dalvex {

SettingsPanel::SettingsPanel(QWidget &window, MainControls &controls, SettingsStore &store, Runs &runs)
    : m_window(window)
    , m_c(controls)
    , m_store(store)
    , m_runs(runs)
    , m_options(runs.options)
    , m_messages(runs.messages())
{
    RunOptions &o = m_options;
    // Each row pairs an edit box, a text field, a heading label and an active box with its run
    // flag, its stored keys and the option string it fills. Only the two directory rows apply the
    // leading-backslash rule.
    m_editRows = {{
        {m_c.CheckPosVNOS, m_c.TextDirOUT, m_c.LabelDirPOS, m_c.CheckPosACTIVE, RunFlag::OwnSendDir,
            Setting::DirSendActive, &o.dirSend, Setting::DirSend, true},
        {m_c.CheckSprVNOS, m_c.TextDirIN, m_c.LabelDirSPR, m_c.CheckSprACTIVE, RunFlag::OwnReceiveDir,
            Setting::DirReceiveActive, &o.dirReceive, Setting::DirReceive, true},
        {m_c.CheckProgOutVNOS, m_c.TextProgOUT, m_c.LabelProgOUT, m_c.CheckProgOutACT, RunFlag::ProgramBeforeSend,
            Setting::ProgramSendActive, &o.programSend, Setting::ProgramSend, false},
        {m_c.CheckProgInVNOS, m_c.TextProgIN, m_c.LabelProgIN, m_c.CheckProgInACT, RunFlag::ProgramAfterReceive,
            Setting::ProgramReceiveActive, &o.programReceive, Setting::ProgramReceive, false},
    }};
    connectHandlers();
}

void SettingsPanel::connectHandlers()
{
    // Each lambda captures its button's index, so one handler serves every port button; index i
    // stands for port i + 1.
    for (int i = 0; i < kPortCount; ++i)
        QObject::connect(m_c.OptCom[i], &QRadioButton::clicked, &m_window, [this, i] { OptCom_Click(i); });
    for (int i = 0; i < static_cast<int>(kSpeedOfIndex.size()); ++i)
        QObject::connect(m_c.OptHITROST[i], &QRadioButton::clicked, &m_window, [this, i] { OptHITROST_Click(i); });
    // Buttons whose handlers take no argument are wired from a table of member pointers. Each
    // pointer is captured by value, so every connection keeps its own handler.
    const std::initializer_list<std::pair<QAbstractButton *, void (SettingsPanel::*)()>> clicks{
        {m_c.CheckJET, &SettingsPanel::CheckJET_Click},
        {m_c.CheckPosACTIVE, &SettingsPanel::CheckPosACTIVE_Click},
        {m_c.CheckSprACTIVE, &SettingsPanel::CheckSprACTIVE_Click},
        {m_c.CheckProgOutACT, &SettingsPanel::CheckProgOutACT_Click},
        {m_c.CheckProgInACT, &SettingsPanel::CheckProgInACT_Click},
        {m_c.CheckPosVNOS, &SettingsPanel::CheckPosVNOS_Click},
        {m_c.CheckSprVNOS, &SettingsPanel::CheckSprVNOS_Click},
        {m_c.CheckProgOutVNOS, &SettingsPanel::CheckProgOutVNOS_Click},
        {m_c.CheckProgInVNOS, &SettingsPanel::CheckProgInVNOS_Click},
        {m_c.CheckIdVnos, &SettingsPanel::CheckIdVnos_Click},
        {m_c.CheckIDpreverjanje, &SettingsPanel::CheckIDpreverjanje_Click},
        {m_c.CheckArhivaIN, &SettingsPanel::CheckArhivaIN_Click},
        {m_c.CheckArhivaOut, &SettingsPanel::CheckArhivaOut_Click},
    };
    for (const auto &[button, handler] : clicks)
        QObject::connect(button, &QAbstractButton::clicked, &m_window, [this, h = handler] { (this->*h)(); });
    // textActivated fires only on an operator's choice, not when showPortDevice refills the list.
    QObject::connect(m_c.ComboDevice, &QComboBox::textActivated, &m_window,
        [this](const QString &device) { ComboDevice_Chosen(device); });
    QObject::connect(m_c.mnuSLO, &QAction::triggered, &m_window, [this] { mnuSLO_Click(); });
    QObject::connect(m_c.mnuCRO, &QAction::triggered, &m_window, [this] { mnuCRO_Click(); });
}

QString SettingsPanel::scramble(const QString &text)
{
    // An empty text is returned as it is, without going through the scrambler.
    if (text.isEmpty())
        return text;
    // The scrambler is given a local copy, not the caller's const text.
    QString copy = text;
    return scrambler.Pretvorba(copy, kSettingsScrambleKey, kSettingsScrambleKey, kSettingsScrambleKey);
}

void SettingsPanel::applyFlag(QCheckBox *box, bool on, void (SettingsPanel::*handler)())
{
    // A change of value runs the box's handler, which writes the value back;
    // an unchanged value runs nothing.
    if (box->isChecked() != on) {
        box->setChecked(on);
        (this->*handler)();
    }
}

bool SettingsPanel::loadSettings()
{
    // The archive boxes tell the operator of a change, not of a stored value.
    startup = true;
    // The guard's destructor clears startup on every way out of this method, an exception
    // included.
    const struct StartupEnd {
        bool &flag;
        ~StartupEnd() { flag = false; }
    } startupEnd{startup};
    // readStoredSettings is given scramble, the same function editModeClicked uses when it stores
    // a field.
    const StoredSettings stored = readStoredSettings(m_store, [this](const QString &t) { return scramble(t); });
    // Device choices are applied before OptCom_Click below, which calls showPortDevice and reads
    // m_portDevices.
    m_portDevices.applyStored();
    // A stored port of 0 leaves the port as it is. Port n checks button n − 1; for example, port 3
    // checks OptCom[2].
    if (stored.port != 0) {
        m_c.OptCom[stored.port - 1]->setChecked(true);
        OptCom_Click(stored.port - 1);
    }
    // speedIndex turns the stored speed into its button index. The handler then stores the speed
    // again and rebuilds the port options.
    if (stored.speed != 0) {
        const int index = speedIndex(stored.speed);
        m_c.OptHITROST[index]->setChecked(true);
        OptHITROST_Click(index);
    }
    // Infrared on runs the full handler, with the speed buttons and the infrared speed rule, only
    // when the box was off. Infrared off clears the box and the field directly, without storing.
    // Any other stored value leaves the box as it is.
    if (stored.infrared == 1 && !m_c.CheckJET->isChecked()) {
        m_c.CheckJET->setChecked(true);
        CheckJET_Click();
    } else if (stored.infrared == 0) {
        m_c.CheckJET->setChecked(false);
        infrared = false;
        m_c.setSpeedButtons(false);
    }
    if (stored.language >= 0)
        setLanguageMenu(stored.language, false);

    // A field that could never be quoted whole stays empty.
    const auto field = [this](QString &value, const QString &text, QLineEdit *edit) {
        // acceptablePath shows its message for a rejected text, so each bad stored path is
        // reported at load.
        value = acceptablePath(text) ? text : QString();
        edit->setText(value);
    };
    RunOptions &o = m_options;
    RunFlags &flags = o.flags;
    const RunFlags &storedFlags = stored.runFlags;
    // The flag is copied into the options first. applyFlag then clicks the box only if its state
    // differs, and the handler writes that same value back to the store.
    const auto apply = [&](QCheckBox *box, RunFlag flag, void (SettingsPanel::*handler)()) {
        flags[flag] = storedFlags[flag];
        applyFlag(box, flags[flag], handler);
    };
    // The IdEntry flag is applied before the identity check below reads it.
    field(o.dirSend, stored.dirSend, m_c.TextDirOUT);
    apply(m_c.CheckPosACTIVE, RunFlag::OwnSendDir, &SettingsPanel::CheckPosACTIVE_Click);
    field(o.dirReceive, stored.dirReceive, m_c.TextDirIN);
    apply(m_c.CheckSprACTIVE, RunFlag::OwnReceiveDir, &SettingsPanel::CheckSprACTIVE_Click);
    apply(m_c.CheckIdVnos, RunFlag::IdEntry, &SettingsPanel::CheckIdVnos_Click);
    field(o.programReceive, stored.programReceive, m_c.TextProgIN);
    apply(m_c.CheckProgInACT, RunFlag::ProgramAfterReceive, &SettingsPanel::CheckProgInACT_Click);
    field(o.programSend, stored.programSend, m_c.TextProgOUT);
    apply(m_c.CheckProgOutACT, RunFlag::ProgramBeforeSend, &SettingsPanel::CheckProgOutACT_Click);

    // The check needs identity entry; a stored value that is neither on nor
    // off leaves its box disabled.
    const bool idEntry = flags[RunFlag::IdEntry];
    if (idEntry && stored.idCheckStored == true) {
        m_c.CheckIDpreverjanje->setEnabled(true);
        flags[RunFlag::IdCheck] = true;
        // The handler runs only when the box was unchecked; it stores the value and applies the
        // cycle mask.
        applyFlag(m_c.CheckIDpreverjanje, true, &SettingsPanel::CheckIDpreverjanje_Click);
    } else if (idEntry && stored.idCheckStored == false) {
        // The off case sets the box directly, without running the handler or storing.
        m_c.CheckIDpreverjanje->setEnabled(true);
        m_c.CheckIDpreverjanje->setChecked(false);
        flags[RunFlag::IdCheck] = false;
    } else {
        m_c.CheckIDpreverjanje->setChecked(false);
        m_c.CheckIDpreverjanje->setEnabled(false);
        flags[RunFlag::IdCheck] = false;
    }

    // Archive values are optional: an absent one leaves its box and option as they are. startup is
    // still true here, so the handler stores the value without a message.
    if (stored.archiveReceive)
        applyFlag(m_c.CheckArhivaIN, *stored.archiveReceive, &SettingsPanel::CheckArhivaIN_Click);
    if (stored.archiveSend)
        applyFlag(m_c.CheckArhivaOut, *stored.archiveSend, &SettingsPanel::CheckArhivaOut_Click);

    severalCopies = stored.severalCopies;
    m_options.copyRoots = stored.copyRoots;
    posX = stored.posX;
    posY = stored.posY;
    if (!posX.isEmpty())
        toWholeNumber(posX);
    if (!posY.isEmpty())
        toWholeNumber(posY);

    return stored.wrong;
}

void SettingsPanel::updatePortOptions()
{
    // Every port, speed and infrared change ends here, so the option string follows the controls.
    m_options.portOptions = portOptionsText(infrared, infraredItem, port, speed);
}

void SettingsPanel::OptCom_Click(int index)
{
    port = index + 1;
    m_store.writeNumber(Setting::Port, port);
    updatePortOptions();
    showPortDevice();
}

void SettingsPanel::showPortDevice()
{
    QComboBox *combo = m_c.ComboDevice;
    // No signal of the combo reaches a handler while its list is rebuilt and reselected.
    const QSignalBlocker quiet(combo);
    combo->clear();
    // The port's default device comes first, then the listed serial devices without duplicates.
    // The stored device is added last when it is in neither.
    combo->addItem(defaultPortDevice(port));
    for (const QString &device : serialDevices())
        if (combo->findText(device) < 0)
            combo->addItem(device);
    const QString device = m_portDevices.deviceFor(port);
    if (combo->findText(device) < 0)
        combo->addItem(device);
    combo->setCurrentText(device);
    combo->lineEdit()->setCursorPosition(0); // a long by-id name shows its start
    // ZUMO_COM<n> of the environment wins; the control shows it, unchangeable.
    const bool fromEnvironment = m_portDevices.setByEnvironment(port);
    // The environment check runs on every rebuild, so a stored choice cannot unlock the control.
    combo->setEnabled(!fromEnvironment);
    combo->setToolTip(fromEnvironment ? QStringLiteral("ZUMO_COM%1").arg(port) : QString());
}

void SettingsPanel::ComboDevice_Chosen(const QString &device)
{
    // The choice is stored for the current port, and the rebuild then reapplies the environment
    // lock.
    m_portDevices.store(port, device);
    showPortDevice();
}

void SettingsPanel::OptHITROST_Click(int index)
{
    // kSpeedOfIndex maps a button index to its speed, and speedIndex does the reverse.
    speed = kSpeedOfIndex[index];
    m_store.writeNumber(Setting::Speed, speed);
    updatePortOptions();
}

void SettingsPanel::CheckJET_Click()
{
    infrared = m_c.CheckJET->isChecked();
    m_c.setSpeedButtons(infrared);
    // With infrared on and a speed the adapter can't carry, the speed moves to kInfraredSpeed. The
    // button is checked and the speed is stored here, because setChecked does not emit clicked, so
    // OptHITROST_Click never runs.
    if (infrared && !infraredCarries(speed)) {
        speed = kInfraredSpeed;
        m_c.OptHITROST[speedIndex(kInfraredSpeed)]->setChecked(true);
        m_store.writeNumber(Setting::Speed, kInfraredSpeed);
    }
    m_store.writeFlag(Setting::Infrared, infrared);
    updatePortOptions();
}

void SettingsPanel::activeClicked(const EditRow &row)
{
    m_options.flags[row.activeFlag] = row.active->isChecked();
    m_store.writeFlag(row.activeSetting, row.active->isChecked());
    m_runs.applyCycleMask(0);
}

void SettingsPanel::CheckPosACTIVE_Click() { activeClicked(m_editRows[0]); }
void SettingsPanel::CheckSprACTIVE_Click() { activeClicked(m_editRows[1]); }
void SettingsPanel::CheckProgOutACT_Click() { activeClicked(m_editRows[2]); }
void SettingsPanel::CheckProgInACT_Click() { activeClicked(m_editRows[3]); }

void SettingsPanel::CheckPosVNOS_Click() { editModeClicked(m_editRows[0]); }
void SettingsPanel::CheckSprVNOS_Click() { editModeClicked(m_editRows[1]); }
void SettingsPanel::CheckProgOutVNOS_Click() { editModeClicked(m_editRows[2]); }
void SettingsPanel::CheckProgInVNOS_Click() { editModeClicked(m_editRows[3]); }

void SettingsPanel::editModeClicked(EditRow &row)
{
    if (row.entry->isChecked()) {
        // Open: only this field can change, and no transfer can start.
        row.field->setEnabled(true);
        row.field->setFocus();
        row.field->selectAll();
        row.heading->setEnabled(true);
        // Every active box, this row's included, is disabled while a field is open. The other
        // rows' edit boxes are disabled too, so only one row is edited at a time.
        for (EditRow &other : m_editRows) {
            if (&other != &row)
                other.entry->setEnabled(false);
            other.active->setEnabled(false);
        }
        m_c.CommandDownload->setEnabled(false);
        m_c.CommandUpload->setEnabled(false);
        m_c.CheckIdVnos->setEnabled(false);
        return;
    }

    // A text with a double quote is rejected, with its message, and the field goes back to the
    // last accepted value.
    if (!acceptablePath(row.field->text()))
        row.field->setText(*row.value); // the stored value stays

    row.field->setEnabled(false);
    row.heading->setEnabled(false);
    // The other rows' active boxes come back only where their field holds text.
    for (EditRow &other : m_editRows) {
        if (&other == &row)
            continue;
        other.entry->setEnabled(true);
        if (!other.field->text().isEmpty())
            other.active->setEnabled(true);
    }
    m_c.CommandDownload->setEnabled(true);
    m_c.CommandUpload->setEnabled(true);
    m_c.CheckIdVnos->setEnabled(true);

    if (!row.field->text().isEmpty()) {
        row.active->setEnabled(true);
    } else {
        // Nothing to act on: the active flag goes off with the text.
        row.active->setChecked(false);
        row.active->setEnabled(false);
        m_options.flags[row.activeFlag] = false;
        m_store.writeFlag(row.activeSetting, false);
        m_runs.applyCycleMask(0);
    }

    QString text = row.field->text();
    // In the two directory rows a path that starts with a backslash gets a leading dot; for
    // example, \in becomes .\in.
    if (row.leadingBackslashRule && text.startsWith(QLatin1Char('\\'))) {
        text.prepend(QLatin1Char('.'));
        row.field->setText(text);
    }
    *row.value = text;
    m_store.write(row.setting, scramble(text));
}

bool SettingsPanel::acceptablePath(const QString &path)
{
    // Every path goes into an option string or a command line between
    // double quotes: one that holds a quote could never be named whole.
    if (!path.contains(u'"'))
        return true;
    m_messages.IzpisNAPAK(Msg::PathWithQuote, {.errorDescription = path});
    return false;
}

void SettingsPanel::disableEmptyActiveBoxes()
{
    // Boxes are only disabled here, never enabled.
    for (EditRow &row : m_editRows)
        if (row.field->text().isEmpty())
            row.active->setEnabled(false);
}

void SettingsPanel::CheckIdVnos_Click()
{
    RunFlags &flags = m_options.flags;
    flags[RunFlag::IdEntry] = m_c.CheckIdVnos->isChecked();
    // Turning identity entry off also clears and stores the check, because the check needs
    // identity entry.
    if (flags[RunFlag::IdEntry]) {
        m_c.CheckIDpreverjanje->setEnabled(true);
    } else {
        m_c.CheckIDpreverjanje->setEnabled(false);
        m_c.CheckIDpreverjanje->setChecked(false);
        flags[RunFlag::IdCheck] = false;
        m_store.writeFlag(Setting::IdCheck, false);
    }
    m_store.writeFlag(Setting::IdEntry, flags[RunFlag::IdEntry]);
    m_runs.applyCycleMask(0);
}

void SettingsPanel::CheckIDpreverjanje_Click()
{
    m_options.flags[RunFlag::IdCheck] = m_c.CheckIDpreverjanje->isChecked();
    m_store.writeFlag(Setting::IdCheck, m_options.flags[RunFlag::IdCheck]);
    m_runs.applyCycleMask(0);
}

void SettingsPanel::archiveClicked(QCheckBox *box, bool &flag, Setting setting)
{
    flag = box->isChecked();
    // During loadSettings no message is shown, but the value is still stored.
    if (!startup)
        m_messages.IzpisNAPAK(flag ? Msg::ArchivingOn : Msg::ArchivingOff);
    m_store.writeFlag(setting, flag);
}

void SettingsPanel::CheckArhivaIN_Click()
{
    archiveClicked(m_c.CheckArhivaIN, m_options.archiveReceive, Setting::ArchiveReceive);
}
void SettingsPanel::CheckArhivaOut_Click()
{
    archiveClicked(m_c.CheckArhivaOut, m_options.archiveSend, Setting::ArchiveSend);
}

void SettingsPanel::setLanguageMenu(int newLanguage, bool chosenInMenu)
{
    m_messages.language = newLanguage;
    // 0 is Slovenian and 1 is Croatian; any other value unchecks both entries.
    m_c.mnuSLO->setChecked(newLanguage == 0);
    m_c.mnuCRO->setChecked(newLanguage == 1);
    // Choosing Croatian in the menu takes the access key from the Slovenian
    // entry; a stored choice keeps it.
    m_c.mnuSLO->setText(
        newLanguage == 1 && chosenInMenu ? fixedText(Text::SlovenianMenuWithoutKey) : fixedText(Text::SlovenianMenu));
    m_c.mnuCRO->setText(fixedText(Text::CroatianMenu));
}

void SettingsPanel::mnuCRO_Click()
{
    setLanguageMenu(1, true);
    m_store.writeNumber(Setting::Language, 1);
    // SpremembaZASLONA receives language(), which reads the Messages::language value
    // setLanguageMenu has just set.
    SpremembaZASLONA(m_window, language());
}

void SettingsPanel::mnuSLO_Click()
{
    setLanguageMenu(0, true);
    m_store.writeNumber(Setting::Language, 0);
    SpremembaZASLONA(m_window, language());
}

} // namespace dalvex
