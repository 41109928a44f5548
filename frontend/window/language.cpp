/*
 * Sets the main window's captions from the text catalogue. Each control is found by object name in
 * one of two tables: one for texts that follow the language, one for texts that do not. setCaption
 * and caption map a caption to the title or text of whatever kind of menu, group box, button,
 * label or action the object is, so the tables need not know control types. The port and speed
 * buttons get numbers instead of catalogue texts.
 */
#include "language.h"

#include "operator_texts.h"
#include "port_devices.h"
#include "stored_settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

#include <array>

namespace dalvex {
namespace {

// Which control shows which text; the texts are in the catalogue.
struct Caption {
    // Object name as given to setObjectName. It is read as Latin-1 when turned into a QString.
    const char *control;
    Text text;
};

// In the order they are applied.
constexpr std::array<Caption, 7> kLanguageCaptions{{
    {"CmdIZLAZ", Text::ExitButton},
    {"FrameCOM", Text::PortFrame},
    {"FrameHITROST", Text::SpeedFrame},
    {"mnuNAV", Text::InstructionsMenu},
    {"LabelAKTIV", Text::ActiveHeading},
    {"CheckIdVnos", Text::IdentityEntryBox},
    {"CheckIDpreverjanje", Text::IdentityCheckBox},
}};

// lblProgPath and lblIZPIS share one placeholder text. A name the window lacks is skipped by
// setNamedCaption, so the table may list controls that a window does not have.
constexpr std::array<Caption, 26> kFixedCaptions{{
    {"CheckJET", Text::InfraredBox},
    {"LabelDirPOS", Text::SendDirectoryHeading},
    {"LabelDirSPR", Text::ReceiveDirectoryHeading},
    {"LabelProgOUT", Text::SendProgramHeading},
    {"LabelProgIN", Text::ReceiveProgramHeading},
    {"CheckArhivaOut", Text::ArchiveSendBox},
    {"CheckArhivaIN", Text::ArchiveReceiveBox},
    {"CommandDownload", Text::SendButton},
    {"CommandUpload", Text::ReceiveButton},
    {"CommandExec", Text::WakeTestButton},
    {"CmdFilek", Text::TerminalNameButton},
    {"Label1", Text::FileNameHeading},
    {"LabelOption", Text::OptionsHeading},
    {"LabelLog", Text::LogHeading},
    {"Label2", Text::EngineVersionHeading},
    {"LabelDllVersion", Text::EngineVersionPlaceholder},
    {"Label3", Text::ProgramVersionPlaceholder},
    {"lblProgPath", Text::StatusPlaceholder},
    {"lblIZPIS", Text::StatusPlaceholder},
    {"menuPOMOC", Text::HelpMenu},
    {"mnuLOG", Text::LogMenu},
    {"menuPROG", Text::AboutMenu},
    {"Update", Text::UpdateMenu},
    {"mnuJezik", Text::LanguageMenu},
    {"mnuSLO", Text::SlovenianMenu},
    {"mnuCRO", Text::CroatianMenuAtStart},
}};

void setNamedCaption(QWidget &root, const QString &name, const QString &text)
{
    // findChild searches recursively, so actions parented to menus under the menu bar are found
    // too. When several objects share a name, only the first one found gets the caption.
    if (QObject *control = root.findChild<QObject *>(name))
        setCaption(control, text);
}

} // namespace

// An object of none of the five kinds is left untouched. A null control fails every cast and is
// ignored.
void setCaption(QObject *control, const QString &text)
{
    // QMenu first: its caption is a title, not the text of its action.
    if (auto *menu = qobject_cast<QMenu *>(control))
        menu->setTitle(text);
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        group->setTitle(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
    else if (auto *action = qobject_cast<QAction *>(control))
        action->setText(text);
}

// Tests the kinds in the same order as setCaption, so reading back returns what setCaption wrote.
QString caption(const QObject *control)
{
    if (auto *menu = qobject_cast<const QMenu *>(control))
        return menu->title();
    if (auto *group = qobject_cast<const QGroupBox *>(control))
        return group->title();
    if (auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (auto *action = qobject_cast<const QAction *>(control))
        return action->text();
    return {};
}

void SpremembaZASLONA(QWidget &formMain, int language)
{
    // Only the seven controls of kLanguageCaptions change. update() schedules a repaint of the
    // window.
    for (const Caption &entry : kLanguageCaptions)
        setNamedCaption(formMain, QString::fromLatin1(entry.control), operatorText(entry.text, language));
    formMain.update();
}

void applyFixedCaptions(QWidget &formMain)
{
    formMain.setWindowTitle(fixedText(Text::WindowTitle));
    // Port buttons are numbered from one: OptCom0 reads "1", OptCom1 reads "2".
    for (int i = 0; i < kPortCount; ++i)
        setNamedCaption(formMain, QStringLiteral("OptCom%1").arg(i), QString::number(i + 1));
    // Each speed button shows the speed at its index in kSpeedOfIndex, the same table that sized
    // the button array.
    for (std::size_t i = 0; i < kSpeedOfIndex.size(); ++i)
        setNamedCaption(formMain, QStringLiteral("OptHITROST%1").arg(i), QString::number(kSpeedOfIndex[i]));
    for (const Caption &entry : kFixedCaptions)
        setNamedCaption(formMain, QString::fromLatin1(entry.control), fixedText(entry.text));
}

} // namespace dalvex
