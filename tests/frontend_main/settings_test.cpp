// The settings store as the main window uses it: defaults, wrong values,
// the port/speed/infrared rules, edit modes, identity and archiving.
#include "form_fixture.h"
#include "message_lookup.h"

#include <zumo/version.h>

#include "language.h"
#include "line_split.h"
#include "program_icon.h"
#include "window_placement.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <iterator>

namespace dalvex::test {
namespace {

// Drives the main window's settings through a ProbeForm on the FormTest fixture. store() writes
// keys before a form starts, and load() runs the start-up, returning -1 while the window stays
// open and otherwise the exit code. stored() and logText() then read back the settings file (an
// absent key reads as "<missing>") and the log. Each test stores first, then constructs and loads,
// then clicks, so the order of these calls matters. The four path fields share one parameterised
// table, whose rows reach the form's controls through pointers to members.
QString unscramble(const QString &text)
{
    Scrambler scrambler;
    QString copy = text;
    // The same call with the same key serves both directions: it turns a stored path into the
    // typed text, and PathWithDoubleQuoteIsRefused uses it to scramble a plain path before storing
    // it.
    return scrambler.Pretvorba(copy, kSettingsScrambleKey, kSettingsScrambleKey, kSettingsScrambleKey);
}

using SettingsTest = FormTest;

// A new window, before any setting or language is applied: every named
// control that shows a caption has one (the edit and active boxes beside the
// four fields have none: their row's heading names them), and a sample of
// each kind has the catalogue's start text.
TEST_F(SettingsTest, NewWindowShowsEveryCaptionFromTheCatalogue)
{
    ProbeForm form;
    // The title is fixed before any language is applied.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Dalvex"));
    // Each pair is an object name and the catalogue's start text for that control; the sample
    // spans frames, buttons, check boxes, radio buttons, labels, menus and actions.
    const std::pair<const char *, const char *> samples[] = {
        {"FrameCOM", "COM vmesnik"},
        {"CmdIZLAZ", "IZHOD"},
        {"CheckJET", "JetEye"},
        {"OptCom15", "16"},
        {"OptHITROST3", "38400"},
        {"Label1", "Naziv datoteke"},
        {"mnuSLO", "&Slovenscina"},
        {"mnuCRO", "&Hrvascina"},
        {"menuPOMOC", "&Pomoc"},
        {"mnuNAV", "&Navodila"},
        {"LabelLog", "Dnevnik (LOG.txt)"},
    };
    for (const auto &[name, text] : samples)
        EXPECT_EQ(caption(form.findChild<QObject *>(QLatin1String(name))), QString::fromUtf8(text)) << name;

    // These eight boxes are expected to be empty, and the loop below skips them after checking
    // that.
    const QObject *const withoutCaption[] = {form.CheckPosVNOS, form.CheckSprVNOS, form.CheckProgOutVNOS,
        form.CheckProgInVNOS, form.CheckPosACTIVE, form.CheckSprACTIVE, form.CheckProgOutACT, form.CheckProgInACT};
    int named = 0;
    for (QObject *control : form.findChildren<QObject *>()) {
        if (std::find(std::begin(withoutCaption), std::end(withoutCaption), control) != std::end(withoutCaption)) {
            EXPECT_TRUE(caption(control).isEmpty()) << control->objectName().toStdString();
            continue;
        }
        // Only buttons (QAbstractButton covers push buttons, check boxes and radio buttons),
        // labels, group boxes, menus and actions count as showing a caption; line edits and other
        // widgets are passed over.
        const bool showsCaption = qobject_cast<QAbstractButton *>(control) || qobject_cast<QLabel *>(control) ||
            qobject_cast<QGroupBox *>(control) || qobject_cast<QMenu *>(control) || qobject_cast<QAction *>(control);
        // Unnamed objects and Qt's own children, whose names start with qt_, are not controls of
        // the form.
        if (!showsCaption || control->objectName().isEmpty() || control->objectName().startsWith(u"qt_"))
            continue;
        ++named;
        EXPECT_FALSE(caption(control).isEmpty()) << control->objectName().toStdString();
    }
    // The floor keeps the test from passing when the filter lets almost nothing through.
    EXPECT_GT(named, 50);
}

TEST_F(SettingsTest, FirstStartWritesEveryDefaultAndOpensCentred)
{
    ProbeForm form;
    ASSERT_EQ(load(form), -1);

    // Keys as the other tests use them: sLEFT is the port, sRIGHT the speed, sUP infrared, sDOWN
    // the language, sPD/sPA, sSD/sSA, sSP/sSPA and sPP/sPPA the four paths and their active flags,
    // sID and sIDp identity entry and check, sRZI and sRZO archiving, and sMAT several copies.
    const std::pair<const char *, const char *> defaults[] = {
        {"sLEFT", "1"},
        {"sRIGHT", "115200"},
        {"sUP", "0"},
        {"sDOWN", "0"},
        {"sPD", ""},
        {"sPA", "0"},
        {"sSD", ""},
        {"sSA", "0"},
        {"sID", "0"},
        {"sSP", ""},
        {"sSPA", "0"},
        {"sPP", ""},
        {"sPPA", "0"},
        {"sIDp", "0"},
        {"sRZI", "0"},
        {"sRZO", "0"},
        {"sMAT", "0"},
    };
    for (const auto &[key, value] : defaults)
        EXPECT_EQ(stored(key), QString::fromUtf8(value)) << key;
    // No position is written on a first start, which is what leaves the window to be centred.
    EXPECT_EQ(stored("pX"), QStringLiteral("<missing>"));
    EXPECT_EQ(stored("pY"), QStringLiteral("<missing>"));

    EXPECT_TRUE(form.isVisible());
    // The buttons are indexed from zero, so port n is OptCom[n-1]; OptHITROST[2] is the 115200
    // button.
    EXPECT_TRUE(form.OptCom[0]->isChecked());
    EXPECT_TRUE(form.OptHITROST[2]->isChecked());
    // The format is "+p<port> +b<speed> ", with a trailing blank.
    EXPECT_EQ(form.options().portOptions, QStringLiteral("+p1 +b115200 "));
    EXPECT_EQ(form.lblProgPath->text(), programDir());
    // The archive directory is ARHIV/ under the program directory, and it is created at start.
    EXPECT_EQ(form.options().archiveDir, programDir() + QStringLiteral("ARHIV/"));
    EXPECT_TRUE(QDir(programDir() + QStringLiteral("ARHIV")).exists());
    EXPECT_EQ(form.Label3->text(), QStringLiteral("Ver.:") + QStringLiteral(ZUMO_VERSION));
    EXPECT_EQ(form.LabelDllVersion->text(), QStringLiteral("Zumow32d.dll Ver 1.02"));
    // Nothing to switch on yet: every active box waits for its field.
    EXPECT_FALSE(form.CheckPosACTIVE->isEnabled());
    EXPECT_FALSE(form.CheckProgInACT->isEnabled());
    // lblIZPIS shows the flags mask from the boxes, then the mask from the command line; both are
    // zero here.
    EXPECT_EQ(form.lblIZPIS->text(), QStringLiteral("0/0"));
    EXPECT_FALSE(form.TimerWKP->isActive());
    // The wake-up timer is set up with a 30 ms interval but is not started without a wake-up run.
    EXPECT_EQ(form.TimerWKP->interval(), 30);
    EXPECT_TRUE(logText().isEmpty());
}

TEST_F(SettingsTest, StoredPositionPlacesTheWindow)
{
    store({{"pX", "0"}, {"pY", "0"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    // The stored position is used as it is, even at the screen's corner, and it is kept as text in
    // the settings panel.
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_EQ(form.settingsPanel().posX, QStringLiteral("0"));
}

TEST_F(SettingsTest, WithoutStoredPositionTheWindowIsCentredByItsRealSizeAndCarriesTheIcon)
{
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    // The layout needs more than the 640 pixels the window is first sized
    // to; centring by 640 would put it off centre by half the difference.
    EXPECT_GT(form.frameGeometry().width(), 640);
    const QRect screen = form.screen()->geometry();
    // The frame geometry is used, so the title bar and borders count towards the centring.
    EXPECT_EQ(form.frameGeometry().topLeft(), centredPosition(screen, form.frameGeometry().size()));
    EXPECT_FALSE(form.windowIcon().isNull());
    // Equal cache keys show that the window carries the very icon programIcon() returns.
    EXPECT_EQ(form.windowIcon().cacheKey(), programIcon().cacheKey());
}

struct WrongSettingCase {
    const char *name;
    // Both slots are applied in order, so a row can pair a wrong value with a language setting.
    std::array<std::pair<const char *, const char *>, 2> values; // unused slots: {nullptr, nullptr}
    int message;                                                 // logged in the language stored
    int language;
};

class WrongSettingTest : public FormTest, public ::testing::WithParamInterface<WrongSettingCase> { };

TEST_P(WrongSettingTest, EndsTheStartUpWithItsMessage)
{
    // Each key is stored separately; a null key ends nothing and is just skipped.
    for (const auto &[key, value] : GetParam().values)
        if (key)
            store({{key, value}});
    ProbeForm form;
    // A refused start returns 1, and an empty form.started shows that no transfer run was begun.
    EXPECT_EQ(load(form), 1);
    EXPECT_TRUE(logText().contains(logEntryHead(GetParam().message, GetParam().language))) << logText().toStdString();
    EXPECT_TRUE(form.started.isEmpty());
}

// Message 2 marks a value out of range: ports run 1 to 16, so 0 and 17 fail, and so do speed 4800
// and infrared 2. Message 4 marks text that is not a number, the position included.
// Port17InCroatian shows that a valid stored language is applied before the port is checked.
INSTANTIATE_TEST_SUITE_P(Rows, WrongSettingTest,
    ::testing::Values(WrongSettingCase{"Port17", {{{"sLEFT", "17"}, {nullptr, nullptr}}}, 2, kSlovenian},
        WrongSettingCase{"Port0", {{{"sLEFT", "0"}, {nullptr, nullptr}}}, 2, kSlovenian},
        WrongSettingCase{"Speed4800", {{{"sRIGHT", "4800"}, {nullptr, nullptr}}}, 2, kSlovenian},
        WrongSettingCase{"Infrared2", {{{"sUP", "2"}, {nullptr, nullptr}}}, 2, kSlovenian},
        // The language is still Slovenian when the wrong language is met.
        WrongSettingCase{"Port17Language2", {{{"sLEFT", "17"}, {"sDOWN", "2"}}}, 2, kSlovenian},
        WrongSettingCase{"Port17InCroatian", {{{"sLEFT", "17"}, {"sDOWN", "1"}}}, 2, kCroatian},
        WrongSettingCase{"PortNotANumber", {{{"sLEFT", "abc"}, {nullptr, nullptr}}}, 4, kSlovenian},
        WrongSettingCase{"PositionNotANumber", {{{"pX", "left"}, {nullptr, nullptr}}}, 4, kSlovenian}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(SettingsTest, LastPortButtonAndPortOptions)
{
    store({{"sLEFT", "16"}, {"sRIGHT", "9600"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    EXPECT_TRUE(form.OptCom[15]->isChecked());
    EXPECT_EQ(form.options().portOptions, QStringLiteral("+p16 +b9600 "));

    // A click stores its value at once, with no separate save; port button index 2 stores "3" and
    // speed button 1 stores 19200.
    form.OptCom[2]->click();
    form.OptHITROST[1]->click();
    EXPECT_EQ(stored("sLEFT"), QStringLiteral("3"));
    EXPECT_EQ(stored("sRIGHT"), QStringLiteral("19200"));
    EXPECT_EQ(form.options().portOptions, QStringLiteral("+p3 +b19200 "));
}

TEST_F(SettingsTest, InfraredWith38400StoredLoads115200AndStoresIt)
{
    // Infrared cannot run at 38400: the start moves the speed to 115200, disables speed buttons 3
    // and 4, writes the new speed back and puts the infrared library option before the port
    // options.
    store({{"sRIGHT", "38400"}, {"sUP", "1"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    EXPECT_EQ(form.settingsPanel().speed, 115200);
    EXPECT_TRUE(form.OptHITROST[2]->isChecked());
    EXPECT_FALSE(form.OptHITROST[3]->isEnabled());
    EXPECT_FALSE(form.OptHITROST[4]->isEnabled());
    EXPECT_EQ(stored("sRIGHT"), QStringLiteral("115200"));
    EXPECT_EQ(form.options().portOptions, QStringLiteral("+I\"libZumoeesi.so\" +p1 +b115200 "));
}

TEST_F(SettingsTest, JetEyeMoves57600To115200AndBackLeavesTheSpeed)
{
    store({{"sRIGHT", "57600"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);

    // Turning JetEye on forces 115200 from 57600 and stores both sUP and the new speed.
    form.CheckJET->click();
    EXPECT_EQ(form.settingsPanel().speed, 115200);
    EXPECT_TRUE(form.OptHITROST[2]->isChecked());
    EXPECT_FALSE(form.OptHITROST[3]->isEnabled());
    EXPECT_FALSE(form.OptHITROST[4]->isEnabled());
    EXPECT_EQ(stored("sUP"), QStringLiteral("1"));
    EXPECT_EQ(stored("sRIGHT"), QStringLiteral("115200"));

    // Turning it off enables the higher speeds again, but it does not restore 57600.
    form.CheckJET->click();
    EXPECT_TRUE(form.OptHITROST[3]->isEnabled());
    EXPECT_TRUE(form.OptHITROST[4]->isEnabled());
    EXPECT_EQ(form.settingsPanel().speed, 115200);
    EXPECT_EQ(stored("sUP"), QStringLiteral("0"));
    EXPECT_EQ(form.options().portOptions, QStringLiteral("+p1 +b115200 "));
}

// --- edit modes -----------------------------------------------------------

struct EditModeCase {
    // Each row is one of the four path fields: the entry box opens and closes editing, field is
    // its line edit and active its switch box. key and activeKey are the stored path and flag, and
    // directory marks the two directory fields.
    const char *name;
    QCheckBox *FormMain::*entry;
    QLineEdit *FormMain::*field;
    QCheckBox *FormMain::*active;
    const char *key;
    const char *activeKey;
    bool directory;
};

class EditModeTest : public FormTest, public ::testing::WithParamInterface<EditModeCase> { };

TEST_P(EditModeTest, EmptyFieldSwitchesItsActiveBoxOff)
{
    const EditModeCase &c = GetParam();
    store({{c.key, "x"}, {c.activeKey, "1"}}); // "x" scrambles to something: any text will do
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    // The box starts checked because the path is non-empty and its flag is "1".
    ASSERT_TRUE((form.*c.active)->isChecked());

    (form.*c.entry)->click();
    // While a field is open for editing, downloads, uploads, identity entry and the field's own
    // active box are locked.
    EXPECT_TRUE((form.*c.field)->isEnabled());
    EXPECT_FALSE(form.CommandDownload->isEnabled());
    EXPECT_FALSE(form.CommandUpload->isEnabled());
    EXPECT_FALSE(form.CheckIdVnos->isEnabled());
    EXPECT_FALSE((form.*c.active)->isEnabled());
    // Only the entry box being used stays enabled, so two fields can never be open at once.
    int openEntries = 0;
    for (QCheckBox *entry : {form.CheckPosVNOS, form.CheckSprVNOS, form.CheckProgOutVNOS, form.CheckProgInVNOS})
        openEntries += entry->isEnabled() ? 1 : 0;
    EXPECT_EQ(openEntries, 1);

    (form.*c.field)->clear();
    (form.*c.entry)->click();
    // Closing with an empty field also unchecks and disables the active box and stores "0" with an
    // empty path.
    EXPECT_FALSE((form.*c.field)->isEnabled());
    EXPECT_TRUE(form.CommandDownload->isEnabled());
    EXPECT_TRUE(form.CheckIdVnos->isEnabled());
    EXPECT_FALSE((form.*c.active)->isChecked());
    EXPECT_FALSE((form.*c.active)->isEnabled());
    EXPECT_EQ(stored(c.activeKey), QStringLiteral("0"));
    EXPECT_EQ(stored(c.key), QString());
}

TEST_P(EditModeTest, LeadingBackslashRuleAndScrambledStore)
{
    const EditModeCase &c = GetParam();
    {
        ProbeForm form;
        ASSERT_EQ(load(form), -1);
        (form.*c.entry)->click();
        (form.*c.field)->setText(QStringLiteral("\\DATA"));
        (form.*c.entry)->click();
        // A leading backslash gains "." before it in the two directory fields only; the program
        // fields keep "\DATA" as typed.
        const QString expected = c.directory ? QStringLiteral(".\\DATA") : QStringLiteral("\\DATA");
        EXPECT_EQ((form.*c.field)->text(), expected);
        EXPECT_TRUE((form.*c.active)->isEnabled());
        // The stored text must differ from the typed text, and unscrambling it must give that text
        // back.
        EXPECT_NE(stored(c.key), expected) << "stored in the clear";
        EXPECT_EQ(unscramble(stored(c.key)), expected);
    }
    // A second form reads the scrambled value and shows the same text.
    ProbeForm again; // the next start reads it back
    ASSERT_EQ(load(again), -1);
    EXPECT_EQ((again.*c.field)->text(), c.directory ? QStringLiteral(".\\DATA") : QStringLiteral("\\DATA"));
}

// A path with a double quote could never be put into an option string whole:
// refused with message 43 when typed and when read from the settings file.
TEST_P(EditModeTest, PathWithDoubleQuoteIsRefused)
{
    const EditModeCase &c = GetParam();
    const QString quotedPath = QStringLiteral("/data/\"x\"");
    {
        // The field is opened and closed once to accept /data/in, then reopened so that the quoted
        // path meets a previous value.
        ProbeForm form;
        ASSERT_EQ(load(form), -1);
        (form.*c.entry)->click();
        (form.*c.field)->setText(QStringLiteral("/data/in"));
        (form.*c.entry)->click();
        (form.*c.entry)->click();
        (form.*c.field)->setText(quotedPath);
        (form.*c.entry)->click();
        // The refused path leaves both the field and the store at the last accepted value.
        EXPECT_EQ((form.*c.field)->text(), QStringLiteral("/data/in"));
        EXPECT_EQ(unscramble(stored(c.key)), QStringLiteral("/data/in"));
        // The message is logged once and names the refused path.
        EXPECT_EQ(logText().count(messageTitle(43)), 1) << logText().toStdString();
        EXPECT_TRUE(logText().contains(quotedPath));
    }
    // Scrambling the quoted path before storing it makes the next start read back the quote, which
    // then hits the load-time check.
    store({{c.key, unscramble(quotedPath).toUtf8().constData()}, {c.activeKey, "1"}});
    ProbeForm again;
    ASSERT_EQ(load(again), -1);
    // At load time the field is emptied and its active box disabled, even though the flag stored
    // is "1".
    EXPECT_EQ((again.*c.field)->text(), QString());
    EXPECT_FALSE((again.*c.active)->isEnabled());
    // The log still holds the first entry, so the count reaches two.
    EXPECT_EQ(logText().count(messageTitle(43)), 2);
}

TEST_F(SettingsTest, ProgramDirectoryWithDoubleQuoteEndsTheStart)
{
    const QString quotedHome = programDir() + QStringLiteral("a\"b/");
    // The program directory comes from DALVEX_HOME, so a quote in it reaches the option strings.
    setEnv("DALVEX_HOME", quotedHome.toStdString());
    ProbeForm form;
    EXPECT_EQ(load(form), 1);
    // The start still writes LOG.txt inside the quoted directory before ending.
    QFile file(quotedHome + QStringLiteral("LOG.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(messageTitle(43)));
}

INSTANTIATE_TEST_SUITE_P(Fields, EditModeTest,
    ::testing::Values(EditModeCase{"DirSend", &FormMain::CheckPosVNOS, &FormMain::TextDirOUT, &FormMain::CheckPosACTIVE,
                          "sPD", "sPA", true},
        EditModeCase{
            "DirReceive", &FormMain::CheckSprVNOS, &FormMain::TextDirIN, &FormMain::CheckSprACTIVE, "sSD", "sSA", true},
        EditModeCase{"ProgramSend", &FormMain::CheckProgOutVNOS, &FormMain::TextProgOUT, &FormMain::CheckProgOutACT,
            "sPP", "sPPA", false},
        EditModeCase{"ProgramReceive", &FormMain::CheckProgInVNOS, &FormMain::TextProgIN, &FormMain::CheckProgInACT,
            "sSP", "sSPA", false}),
    [](const auto &row) { return std::string(row.param.name); });

// --- identity, archiving, flags ---------------------------------------------

TEST_F(SettingsTest, UncheckingIdentityEntryClearsIdentityCheck)
{
    // Entry and check both on give mask 6 (2 + 4), as lblIZPIS shows.
    store({{"sID", "1"}, {"sIDp", "1"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    ASSERT_TRUE(form.CheckIDpreverjanje->isChecked());
    EXPECT_EQ(form.lblIZPIS->text(), QStringLiteral("6/0"));

    // Unchecking entry takes the check with it in both the flags and the store, and the mask drops
    // to 0.
    form.CheckIdVnos->click();
    EXPECT_FALSE(form.CheckIDpreverjanje->isChecked());
    EXPECT_FALSE(form.CheckIDpreverjanje->isEnabled());
    EXPECT_FALSE(form.options().flags[RunFlag::IdEntry]);
    EXPECT_FALSE(form.options().flags[RunFlag::IdCheck]);
    EXPECT_EQ(stored("sID"), QStringLiteral("0"));
    EXPECT_EQ(stored("sIDp"), QStringLiteral("0"));
    EXPECT_EQ(form.lblIZPIS->text(), QStringLiteral("0/0"));

    // Re-checking entry only enables the check box; the check stays off until it is clicked.
    form.CheckIdVnos->click();
    EXPECT_TRUE(form.CheckIDpreverjanje->isEnabled());
    EXPECT_FALSE(form.CheckIDpreverjanje->isChecked());
}

TEST_F(SettingsTest, IdentityCheckWithoutEntryIsOffButNotRewritten)
{
    // The check is stored as on while entry is off; it loads as off and disabled, but the stored
    // "1" is left alone.
    store({{"sID", "0"}, {"sIDp", "1"}, {"sPA", "7"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    EXPECT_FALSE(form.CheckIDpreverjanje->isChecked());
    EXPECT_FALSE(form.CheckIDpreverjanje->isEnabled());
    EXPECT_FALSE(form.options().flags[RunFlag::IdCheck]);
    EXPECT_EQ(stored("sIDp"), QStringLiteral("1"));
    // A flag text that is neither "0" nor "1" is off and stays in the file
    // as it is, box unchecked.
    EXPECT_FALSE(form.options().flags[RunFlag::OwnSendDir]);
    EXPECT_EQ(stored("sPA"), QStringLiteral("7"));
    EXPECT_FALSE(form.CheckPosACTIVE->isChecked());
}

TEST_F(SettingsTest, IdentityCheckNeitherOnNorOffStaysDisabledWithEntry)
{
    // A check value of "7" counts as off even with entry on, and the box stays disabled.
    store({{"sID", "1"}, {"sIDp", "7"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    EXPECT_TRUE(form.CheckIdVnos->isChecked());
    EXPECT_TRUE(form.options().flags[RunFlag::IdEntry]);
    EXPECT_FALSE(form.CheckIDpreverjanje->isChecked());
    EXPECT_FALSE(form.CheckIDpreverjanje->isEnabled());
    EXPECT_FALSE(form.options().flags[RunFlag::IdCheck]);
    EXPECT_EQ(stored("sIDp"), QStringLiteral("7"));
}

TEST_F(SettingsTest, ArchiveNoticesAreSilentAtStartUpOnly)
{
    // sSD is non-empty so the receive flag can stay on; at start archiving loads on with no log
    // entry.
    store({{"sRZI", "1"}, {"sSA", "1"}, {"sSD", "x"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    EXPECT_TRUE(form.options().archiveReceive);
    EXPECT_TRUE(logText().isEmpty());

    // Switching receive archiving off logs message 38, and switching it on logs 37.
    form.CheckArhivaIN->click();
    EXPECT_FALSE(form.options().archiveReceive);
    EXPECT_EQ(stored("sRZI"), QStringLiteral("0"));
    EXPECT_TRUE(logText().contains(logEntryHead(38)));
    EXPECT_FALSE(logText().contains(messageTitle(37)));

    form.CheckArhivaIN->click();
    EXPECT_TRUE(form.options().archiveReceive);
    EXPECT_EQ(stored("sRZI"), QStringLiteral("1"));
    EXPECT_TRUE(logText().contains(logEntryHead(37)));

    form.CheckArhivaOut->click();
    EXPECT_TRUE(form.options().archiveSend);
    EXPECT_EQ(stored("sRZO"), QStringLiteral("1"));
    // Archiving leaves the receiving-directory flag alone.
    EXPECT_TRUE(form.options().flags[RunFlag::OwnReceiveDir]);
    EXPECT_EQ(stored("sSA"), QStringLiteral("1"));
}

TEST_F(SettingsTest, ActiveFlagsAreStoredAndCounted)
{
    // Non-empty paths enable the send-directory and receive-program active boxes.
    store({{"sPD", "a"}, {"sSP", "b"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    form.CheckPosACTIVE->click();
    EXPECT_EQ(stored("sPA"), QStringLiteral("1"));
    form.CheckProgInACT->click();
    EXPECT_EQ(stored("sSPA"), QStringLiteral("1"));
    // The send directory is worth 8 and the receiving program 64, so both on gives 72, and
    // switching the first off leaves 64.
    EXPECT_EQ(form.lblIZPIS->text(), QStringLiteral("72/0"));
    form.CheckPosACTIVE->click();
    EXPECT_FALSE(form.options().flags[RunFlag::OwnSendDir]);
    EXPECT_EQ(stored("sPA"), QStringLiteral("0"));
    EXPECT_EQ(form.lblIZPIS->text(), QStringLiteral("64/0"));
}

TEST_F(SettingsTest, FileFieldsSelectOnDoubleClickAndFileButton)
{
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    // The file button fills the name field with "(file)".
    form.CmdFilek->click();
    EXPECT_EQ(form.TextFileName->text(), QStringLiteral("(file)"));
    // A double click selects the whole text from its start.
    form.TextFileName_DblClick();
    EXPECT_EQ(form.TextFileName->selectedText(), QStringLiteral("(file)"));
    form.TextOptions->setText(QStringLiteral("+F30 +X"));
    form.TextOptions_DblClick();
    EXPECT_EQ(form.TextOptions->selectedText(), QStringLiteral("+F30 +X"));
    EXPECT_EQ(form.TextOptions->selectionStart(), 0);
}

// --- language ---------------------------------------------------------------

TEST_F(SettingsTest, LanguageMenuMarksCaptionsAndStore)
{
    // sDOWN "1" starts the window in Croatian, with the menu mark and the message language
    // following it.
    store({{"sDOWN", "1"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    EXPECT_TRUE(form.mnuCRO->isChecked());
    EXPECT_FALSE(form.mnuSLO->isChecked());
    EXPECT_EQ(form.mnuSLO->text(), QStringLiteral("&Slovenscina"));
    EXPECT_EQ(form.mnuCRO->text(), QStringLiteral("&Hrvatski"));
    EXPECT_EQ(form.messages().language, 1);

    // The menu switch changes the panel, the message language, the marks and the store together.
    form.mnuSLO->trigger();
    EXPECT_EQ(form.settingsPanel().language(), 0);
    EXPECT_EQ(form.messages().language, 0);
    EXPECT_TRUE(form.mnuSLO->isChecked());
    EXPECT_FALSE(form.mnuCRO->isChecked());
    EXPECT_EQ(stored("sDOWN"), QStringLiteral("0"));

    form.mnuCRO->trigger();
    EXPECT_EQ(form.mnuSLO->text(), QStringLiteral("Slovenscina"));
    EXPECT_EQ(form.mnuCRO->text(), QStringLiteral("&Hrvatski"));
    EXPECT_EQ(stored("sDOWN"), QStringLiteral("1"));
    // The next message speaks Croatian.
    form.messages().IzpisNAPAK(32);
    EXPECT_TRUE(logText().contains(logEntryHead(32, kCroatian)));
}

} // namespace
} // namespace dalvex::test
