// Captions of the main window in both languages, and the twips conversions.
#include "language.h"
#include "window_placement.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

namespace dalvex {
namespace {

// Creates a child that parent owns through Qt's parent-child ownership and gives it the object
// name the tests look it up by.
template <typename T>
T *add(QWidget *parent, const QString &name)
{
    auto *control = new T(parent);
    control->setObjectName(name);
    return control;
}

// A main window in miniature: the named controls, some nested in frames and
// menus as the real window holds them.
std::unique_ptr<QWidget> miniatureMainWindow()
{
    auto window = std::make_unique<QWidget>();
    // The preset "x" lets a test see that the language caption replaced it.
    add<QPushButton>(window.get(), QStringLiteral("CmdIZLAZ"))->setText(QStringLiteral("x"));
    auto *frameCom = add<QGroupBox>(window.get(), QStringLiteral("FrameCOM"));
    // Sixteen port buttons, OptCom0 to OptCom15, nested in the frame. The fixed-caption rows check
    // the first, tenth and last of them.
    for (int i = 0; i < 16; ++i)
        add<QRadioButton>(frameCom, QStringLiteral("OptCom%1").arg(i));
    auto *frameSpeed = add<QGroupBox>(window.get(), QStringLiteral("FrameHITROST"));
    for (int i = 0; i < 5; ++i)
        add<QRadioButton>(frameSpeed, QStringLiteral("OptHITROST%1").arg(i));
    add<QLabel>(window.get(), QStringLiteral("LabelAKTIV"));
    add<QCheckBox>(window.get(), QStringLiteral("CheckIdVnos"));
    add<QCheckBox>(window.get(), QStringLiteral("CheckIDpreverjanje"));
    add<QCheckBox>(window.get(), QStringLiteral("CheckJET"));
    add<QPushButton>(window.get(), QStringLiteral("CommandDownload"));
    // The preset "1.2.3" lets label_back_to_placeholder show that applyFixedCaptions overwrites it
    // with "DLL Version".
    add<QLabel>(window.get(), QStringLiteral("LabelDllVersion"))->setText(QStringLiteral("1.2.3"));
    add<QLabel>(window.get(), QStringLiteral("lblIZPIS"));

    // The menu and its actions are reached only through the bar and the menu, so the lookups must
    // search recursively to find them.
    auto *bar = new QMenuBar(window.get());
    auto *help = add<QMenu>(bar, QStringLiteral("menuPOMOC"));
    bar->addMenu(help);
    auto *instructions = add<QAction>(help, QStringLiteral("mnuNAV"));
    help->addAction(instructions);
    auto *log = add<QAction>(help, QStringLiteral("mnuLOG"));
    help->addAction(log);
    return window;
}

QString captionOf(QWidget &window, const char *name)
{
    // findChild searches all descendants, so nested controls such as OptCom3 inside FrameCOM are
    // found from the window.
    QObject *control = window.findChild<QObject *>(QString::fromLatin1(name));
    // "<missing>" and "<no caption>" differ, so a failing comparison tells an absent control from
    // one of a type without a caption.
    if (control == nullptr)
        return QStringLiteral("<missing>");
    if (auto *menu = qobject_cast<QMenu *>(control))
        return menu->title();
    if (auto *group = qobject_cast<QGroupBox *>(control))
        return group->title();
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    if (auto *action = qobject_cast<QAction *>(control))
        return action->text();
    return QStringLiteral("<no caption>");
}

struct LanguageCase {
    const char *name;
    const char *control;
    int language;
    // The exact expected text, leading blanks included, as the one_blank and four_blanks rows
    // show.
    const char *caption;
};

// Each control has a row per language: language 0 goes with the rows named slovenian and 1 with
// those named croatian.
const LanguageCase kLanguageCases[] = {
    {"exit_button_slovenian", "CmdIZLAZ", 0, "IZHOD"},
    {"exit_button_croatian", "CmdIZLAZ", 1, "IZLAZ"},
    {"port_frame_slovenian", "FrameCOM", 0, "COM vmesnik"},
    {"port_frame_croatian", "FrameCOM", 1, "COM vrata"},
    {"speed_frame_slovenian", "FrameHITROST", 0, "HITROST"},
    {"speed_frame_croatian", "FrameHITROST", 1, "BRZINA"},
    {"instructions_menu_slovenian", "mnuNAV", 0, "&Navodila"},
    {"instructions_menu_croatian", "mnuNAV", 1, "&Upute"},
    {"active_heading_slovenian", "LabelAKTIV", 0, "AKTIVEN"},
    {"active_heading_croatian", "LabelAKTIV", 1, "AKTIVAN"},
    {"identity_entry_slovenian_one_blank", "CheckIdVnos", 0, " ID vnos"},
    {"identity_entry_croatian", "CheckIdVnos", 1, "Unos ID"},
    {"identity_check_slovenian", "CheckIDpreverjanje", 0, "ID preverjanje"},
    {"identity_check_croatian_four_blanks", "CheckIDpreverjanje", 1, "    ID provjera"},
};

class LanguageCaptions : public ::testing::TestWithParam<LanguageCase> { };

TEST_P(LanguageCaptions, AppliedToTheNamedControl)
{
    const LanguageCase &c = GetParam();
    auto window = miniatureMainWindow();
    SpremembaZASLONA(*window, c.language);
    EXPECT_EQ(captionOf(*window, c.control), QString::fromLatin1(c.caption));
}

TEST_P(LanguageCaptions, FollowsALaterChangeOfLanguage)
{
    const LanguageCase &c = GetParam();
    auto window = miniatureMainWindow();
    // 1 - c.language maps 0 to 1 and 1 to 0. Applying the other language first checks that every
    // caption is rewritten, not only set when blank.
    SpremembaZASLONA(*window, 1 - c.language);
    SpremembaZASLONA(*window, c.language);
    EXPECT_EQ(captionOf(*window, c.control), QString::fromLatin1(c.caption));
}

INSTANTIATE_TEST_SUITE_P(Table, LanguageCaptions, ::testing::ValuesIn(kLanguageCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST(LanguageCaptionsOnly, LeaveTheFixedCaptionsAlone)
{
    auto window = miniatureMainWindow();
    // The fixed captions go on first, and the later switch to language 1 must leave them as they
    // are.
    applyFixedCaptions(*window);
    SpremembaZASLONA(*window, 1);
    EXPECT_EQ(captionOf(*window, "CheckJET"), QStringLiteral("JetEye"));
    EXPECT_EQ(captionOf(*window, "OptCom0"), QStringLiteral("1"));
    EXPECT_EQ(captionOf(*window, "menuPOMOC"), QStringLiteral("&Pomoc"));
}

// A window holding only CmdIZLAZ: both calls skip the names they do not find, and
// applyFixedCaptions still sets the window title.
TEST(LanguageCaptionsOnly, SkipMissingControls)
{
    QWidget window;
    add<QPushButton>(&window, QStringLiteral("CmdIZLAZ"));
    SpremembaZASLONA(window, 1);
    EXPECT_EQ(captionOf(window, "CmdIZLAZ"), QStringLiteral("IZLAZ"));
    applyFixedCaptions(window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dalvex"));
}

struct FixedCase {
    const char *name;
    const char *control;
    const char *caption;
};

// The speed rows are not in ascending order: index 2 carries 115200 ahead of 38400 and 57600, and
// the table pins that order.
const FixedCase kFixedCases[] = {
    {"first_port", "OptCom0", "1"},
    {"tenth_port", "OptCom9", "10"},
    {"last_port", "OptCom15", "16"},
    {"speed_index_0", "OptHITROST0", "9600"},
    {"speed_index_1", "OptHITROST1", "19200"},
    {"speed_index_2", "OptHITROST2", "115200"},
    {"speed_index_3", "OptHITROST3", "38400"},
    {"speed_index_4", "OptHITROST4", "57600"},
    {"check_box", "CheckJET", "JetEye"},
    {"button_with_access_key", "CommandDownload", "&PC -> Norvi"},
    {"label_back_to_placeholder", "LabelDllVersion", "DLL Version"},
    {"label_with_trailing_blank", "lblIZPIS", "- "},
    {"menu_title", "menuPOMOC", "&Pomoc"},
    {"menu_action", "mnuLOG", "&Log"},
};

class FixedCaptions : public ::testing::TestWithParam<FixedCase> { };

TEST_P(FixedCaptions, SameInBothLanguages)
{
    const FixedCase &c = GetParam();
    // A fresh window is built for each language, so the fixed caption must hold after either
    // language was applied.
    for (int language : {0, 1}) {
        auto window = miniatureMainWindow();
        SpremembaZASLONA(*window, language);
        applyFixedCaptions(*window);
        EXPECT_EQ(captionOf(*window, c.control), QString::fromLatin1(c.caption)) << "language " << language;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FixedCaptions, ::testing::ValuesIn(kFixedCases),
    [](const auto &row) { return std::string(row.param.name); });

// setCaption and caption agree on the title of a group box, the title of a menu, and the text of
// an action and of a label. A plain QObject takes setCaption quietly and has an empty caption.
TEST(Caption, ReadsWhatSetCaptionWrote)
{
    QGroupBox group;
    QMenu menu;
    QAction action(nullptr);
    QLabel label;
    for (QObject *control : {static_cast<QObject *>(&group), static_cast<QObject *>(&menu),
             static_cast<QObject *>(&action), static_cast<QObject *>(&label)}) {
        setCaption(control, QStringLiteral("&Abc"));
        EXPECT_EQ(caption(control), QStringLiteral("&Abc")) << control->metaObject()->className();
    }
    QObject plain;
    setCaption(&plain, QStringLiteral("x"));
    EXPECT_TRUE(caption(&plain).isEmpty());
}

// 1440 twips make an inch, so 1440 twips must equal the screen's logical dots per inch, rounded.
// With a null widget, 0 twips still give 0 pixels.
TEST(Twips, OneInchIsTheScreensLogicalDpi)
{
    QWidget widget;
    const QScreen *screen = widget.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(twipsToPixelsX(1440, &widget), qRound(screen->logicalDotsPerInchX()));
    EXPECT_EQ(twipsToPixelsY(1440, &widget), qRound(screen->logicalDotsPerInchY()));
    EXPECT_EQ(pixelsToTwipsX(qRound(screen->logicalDotsPerInchX()), &widget), 1440);
    EXPECT_EQ(twipsToPixelsY(0, nullptr), 0);
}

TEST(Twips, PixelsSurviveTheRoundTrip)
{
    QWidget widget;
    // Pixels to twips and back must be exact for every value, including 0 and the negative -12.
    for (int pixels : {0, 1, 7, 37, 550, 1023, 4096, -12}) {
        EXPECT_EQ(twipsToPixelsX(pixelsToTwipsX(pixels, &widget), &widget), pixels);
        EXPECT_EQ(twipsToPixelsY(pixelsToTwipsY(pixels, &widget), &widget), pixels);
    }
}

TEST(Twips, TwipsComeBackWithinOnePixel)
{
    QWidget widget;
    // The twips of one pixel set the allowed error; at 96 dots per inch that is 1440 / 96 = 15.
    const int twipsPerPixel = pixelsToTwipsX(1, &widget);
    for (int twips : {0, 14, 550, 1441, 9000}) {
        const int back = pixelsToTwipsX(twipsToPixelsX(twips, &widget), &widget);
        EXPECT_LE(std::abs(back - twips), twipsPerPixel) << twips;
    }
}

TEST(Placement, CentredOnTheScreen)
{
    QWidget window;
    window.resize(300, 200);
    const QRect screen = window.screen()->geometry();
    const QPoint corner = centredOnScreen(window);
    // Integer halving: on a 1280-pixel screen, (1280 - 300) / 2 = 490.
    EXPECT_EQ(corner.x() - screen.x(), (screen.width() - 300) / 2);
    EXPECT_EQ(corner.y() - screen.y(), (screen.height() - 200) / 2);
}

struct CentringCase {
    const char *name;
    QRect screen;
    QSize window;
    QPoint corner;
};

class Centring : public ::testing::TestWithParam<CentringCase> { };

TEST_P(Centring, IsHalfTheScreenLessTheWindowBothWays)
{
    const CentringCase &c = GetParam();
    EXPECT_EQ(centredPosition(c.screen, c.window), c.corner);
}

// wide_window: (1280 - 846) / 2 = 217 and (1024 - 600) / 2 = 212. Offset screens add their origin:
// 1920 + 217 = 2137 and 1080 + 300 = 1380. An odd difference of 701 halves to 350. A window larger
// than the screen is not clamped: (800 - 846) / 2 = -23.
const CentringCase kCentringCases[] = {
    {"wide_window_on_1280x1024", QRect(0, 0, 1280, 1024), QSize(846, 600), QPoint(217, 212)},
    {"screen_right_of_another", QRect(1920, 0, 1280, 1024), QSize(846, 600), QPoint(2137, 212)},
    {"screen_below_another", QRect(0, 1080, 1920, 1080), QSize(800, 480), QPoint(560, 1380)},
    {"odd_difference_rounds_down", QRect(0, 0, 801, 601), QSize(100, 100), QPoint(350, 250)},
    {"window_fills_the_screen", QRect(0, 0, 800, 600), QSize(800, 600), QPoint(0, 0)},
    {"window_larger_than_the_screen", QRect(0, 0, 800, 600), QSize(846, 700), QPoint(-23, -50)},
};

INSTANTIATE_TEST_SUITE_P(Screens, Centring, ::testing::ValuesIn(kCentringCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST(Placement, HiddenWindowIsCentredByTheSizeItsLayoutWillGiveIt)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *wide = new QWidget;
    wide->setMinimumSize(700, 50);
    layout->addWidget(wide);
    window.resize(300, 200); // smaller than the layout allows
    const QRect screen = window.screen()->geometry();
    // The corner is taken while the window is hidden. show() then applies the layout's 700-pixel
    // minimum, so window.size() afterwards is the size the corner must already have used.
    const QPoint corner = centredOnScreen(window);
    window.show();
    EXPECT_GT(window.width(), 300);
    // Before it is shown the frame is not known: the client size counts.
    EXPECT_EQ(corner, centredPosition(screen, window.size()));
    // Once shown, the frame counts too.
    EXPECT_EQ(centredOnScreen(window), centredPosition(screen, window.frameGeometry().size()));
}

TEST(Placement, AgainstTheRightEdgeAboveTheBottom)
{
    QWidget window;
    window.resize(300, 200);
    const QRect screen = window.screen()->geometry();
    // The window is still hidden, so its 300x200 client size is what meets the right edge. The gap
    // below it is 550 twips in pixels.
    const QPoint corner = againstRightEdge(window, 550);
    EXPECT_EQ(corner.x() + 300, screen.x() + screen.width());
    EXPECT_EQ(screen.y() + screen.height() - (corner.y() + 200), twipsToPixelsY(550, &window));
}

} // namespace
} // namespace dalvex
