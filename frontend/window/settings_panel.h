// The settings half of the main window. Every control that holds a setting
// stores it the moment it changes and keeps the runs' options current: the
// port and speed (with the infrared adapter's speed rule), the four
// directory and program fields with their edit and active boxes, the
// identity and archive boxes, and the language menu. loadSettings applies
// the stored settings through the same handlers, as clicks would.
#pragma once

#include "line_split.h"
#include "port_devices.h"
#include "runs.h"
#include "settings_store.h"
#include "stored_settings.h"

#include <QString>

#include <array>

class QCheckBox;
class QLineEdit;
class QLabel;
class QWidget;

namespace dalvex {

struct MainControls;

class SettingsPanel {
public:
    // Wires the setting controls of `controls` (built in `window`) to their
    // handlers.
    SettingsPanel(QWidget &window, MainControls &controls, SettingsStore &store, Runs &runs);

    // Reads every stored key in order and applies it; true when a port,
    // speed, infrared or language value was wrong.
    bool loadSettings();
    // Rebuilds the port options that open every engine option string from
    // the port, speed and infrared adapter of the moment.
    void updatePortOptions();
    // False, with message 43, when a path holds a double quote.
    bool acceptablePath(const QString &path);
    // An active box without its field has nothing to act on.
    void disableEmptyActiveBoxes();

    void OptCom_Click(int index);
    // The device control: lists the serial devices, shows the chosen
    // number's device (read-only when ZUMO_COM<n> sets it), stores a choice.
    void showPortDevice();
    void ComboDevice_Chosen(const QString &device);
    void OptHITROST_Click(int index);
    void CheckJET_Click();
    void CheckPosACTIVE_Click();
    void CheckSprACTIVE_Click();
    void CheckProgOutACT_Click();
    void CheckProgInACT_Click();
    void CheckPosVNOS_Click();
    void CheckSprVNOS_Click();
    void CheckProgOutVNOS_Click();
    void CheckProgInVNOS_Click();
    void CheckIdVnos_Click();
    void CheckIDpreverjanje_Click();
    void CheckArhivaIN_Click();
    void CheckArhivaOut_Click();
    void mnuSLO_Click();
    void mnuCRO_Click();

    // The operator's language; its one home is Messages::language.
    int language() const { return m_messages.language; }

    int port = 1;
    int speed = kDefaultSpeed;
    bool infrared = false;
    bool severalCopies = false;
    QString posX, posY;   // twips, decimal text
    QString infraredItem; // +I"libZumoeesi.so" and a blank
    bool startup = false; // on while the settings are applied
    Scrambler scrambler;

private:
    // One directory or program field with everything its edit mode touches.
    struct EditRow {
        QCheckBox *entry;
        QLineEdit *field;
        QLabel *heading;
        QCheckBox *active;
        RunFlag activeFlag;
        Setting activeSetting;
        QString *value; // the unscrambled field text
        Setting setting;
        bool leadingBackslashRule;
    };

    void connectHandlers();
    void setLanguageMenu(int newLanguage, bool chosenInMenu);
    void editModeClicked(EditRow &row);
    void activeClicked(const EditRow &row);
    void archiveClicked(QCheckBox *box, bool &flag, Setting setting);
    QString scramble(const QString &text);
    // Applies a stored flag to its box as an operator click would.
    void applyFlag(QCheckBox *box, bool on, void (SettingsPanel::*handler)());

    QWidget &m_window;
    MainControls &m_c;
    SettingsStore &m_store;
    Runs &m_runs;
    RunOptions &m_options;
    Messages &m_messages;
    std::array<EditRow, 4> m_editRows{};
    PortDevices m_portDevices{m_store};
};

} // namespace dalvex
