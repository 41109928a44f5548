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
    // The port options that open every engine option string.
    void ZapisPODATKOV();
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

    int port = 1;
    int speed = 115200;
    int infrared = 0;
    int language = 0;
    bool severalCopies = false;
    QString posX, posY;              // twips, decimal text
    QString infraredItem;            // +I"libZumoeesi.so" and a blank
    bool startup = false;            // on while the settings are applied
    Scrambler scrambler;

private:
    // One directory or program field with everything its edit mode touches.
    struct EditRow {
        QCheckBox *entry;
        QLineEdit *field;
        QLabel *heading;
        QCheckBox *active;
        QString *flag;       // the active flag's text
        QString activeKey;
        QString *value;      // the unscrambled field text
        QString key;
        bool leadingBackslashRule;
    };

    void connectHandlers();
    void setLanguageMenu(int newLanguage, bool chosenInMenu);
    void editModeClicked(EditRow &row);
    void activeClicked(QCheckBox *box, QString &flag, const QString &key);
    void archiveClicked(QCheckBox *box, bool &flag, const QString &key);
    QString scramble(const QString &text);
    // Applies a stored flag text to its box as an operator click would.
    void applyFlag(QCheckBox *box, const QString &text, void (SettingsPanel::*handler)());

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
