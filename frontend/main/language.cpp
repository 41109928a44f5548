/*
 * Sets the main window's captions by object name, in two layers. applyFixedCaptions gives the
 * title, port and speed buttons and the texts that never change. SpremembaZASLONA switches only
 * the language-dependent captions between Slovenian and Croatian. setCaption and caption choose by
 * Qt type whether the caption is a title or a text. The file also converts twips to pixels with
 * the screen's logical dpi and places windows, centred or against the right edge, using their
 * outer size.
 */
#include "language.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>

#include <array>
#include <cmath>

namespace dalvex {
namespace {

// One control's caption per language, found by object name.
struct LanguageCaption {
    const char *control;
    const char *slovenian;
    const char *croatian;
};

// In the order they are applied.
constexpr std::array<LanguageCaption, 7> kLanguageCaptions{{
    {"CmdIZLAZ", "IZHOD", "IZLAZ"},
    {"FrameCOM", "COM vmesnik", "COM vrata"},
    {"FrameHITROST", "HITROST", "BRZINA"},
    {"mnuNAV", "&Navodila", "&Upute"},
    {"LabelAKTIV", "AKTIVEN", "AKTIVAN"},
    {"CheckIdVnos", " ID vnos", "Unos ID"},
    {"CheckIDpreverjanje", "ID preverjanje", "    ID provjera"},
}};

// A caption that stays the same in every language.
struct FixedCaption {
    const char *control;
    const char *text;
};

// Applied after the port and speed buttons, in table order.
constexpr std::array<FixedCaption, 24> kFixedCaptions{{
    {"CheckJET", "JetEye"},
    {"LabelDirPOS", "Direktorij PC -> Norvi"},
    {"LabelDirSPR", "Direktorij Norvi -> PC"},
    {"LabelProgOUT", "Program PC->Norvi"},
    {"LabelProgIN", "Program Norvi->PC"},
    {"CheckArhivaOut", "Arh. PC->Norvi"},
    {"CheckArhivaIN", "N->P"},
    {"CommandDownload", "&PC -> Norvi"},
    {"CommandUpload", "&Norvi -> PC"},
    {"CommandExec", "TESTNI GUMBEK"},
    {"CmdFilek", "(file)"},
    {"Label1", "Naziv datoteke"},
    {"LabelOption", "Parametri"},
    {"LabelLog", "Dnevnik (LOG.txt)"},
    {"Label2", "DLL Ver.:"},
    {"LabelDllVersion", "DLL Version"},
    {"Label3", "verzija"},
    {"lblProgPath", "- "},
    {"lblIZPIS", "- "},
    {"menuPOMOC", "&Pomoc"},
    {"mnuLOG", "&Log"},
    {"menuPROG", "&O programu"},
    {"Update", "&Posodobi program"},
    {"mnuJezik", "&Jezik"},
}};

// Captions of OptHITROST0 to OptHITROST4 in index order. They must match kSpeedOfIndex in
// form_main.h, or a button would show a speed other than the one it sets.
constexpr std::array<const char *, 5> kSpeedCaptions{"9600", "19200", "115200", "38400", "57600"};
// OptCom0 to OptCom15, captioned 1 to 16.
constexpr int kPortButtons = 16;
// One inch is 1440 twips, whatever the screen.
constexpr double kTwipsPerInch = 1440.0;

void setNamedCaption(QWidget &root, const QString &name, const QString &text)
{
    // findChild searches the whole object tree. A name with no control is skipped silently, so a
    // renamed control keeps its old caption with no error.
    if (QObject *control = root.findChild<QObject *>(name))
        setCaption(control, text);
}

const QScreen *screenOf(const QWidget *widget)
{
    // Falls back to the primary screen for a null widget or one that is not yet on a screen.
    const QScreen *screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

double dpiX(const QWidget *widget)
{
    const QScreen *screen = screenOf(widget);
    // Uses 96 dpi when no screen exists at all.
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double dpiY(const QWidget *widget)
{
    const QScreen *screen = screenOf(widget);
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

int scaled(int value, double numerator, double denominator)
{
    // Rounds to the nearest whole number. For example, 1440 twips at 96 dpi give 96 pixels, and
    // 100 pixels at 96 dpi give 1500 twips.
    return static_cast<int>(std::lround(value * numerator / denominator));
}

QRect screenRect(const QWidget &window)
{
    const QScreen *screen = screenOf(&window);
    // Uses an 800 by 600 area at the origin when no screen is known.
    return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

// The outer size once the window system has framed the window. Before that
// the client size is all there is, and a window whose layout needs more
// than it was resized to will grow to its layout's minimum when shown.
QSize outerSize(const QWidget &window)
{
    if (window.isVisible())
        return window.frameGeometry().size();
    window.ensurePolished(); // the style's fonts and margins, as when shown
    return window.size().expandedTo(window.minimumSizeHint());
}

} // namespace

// Controls of any other type keep their caption.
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

// Tests types in the same order as setCaption; any other type gives an empty string.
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

// Only the seven language captions change. Language 1 gives Croatian and every other value
// Slovenian; update() then repaints the window.
void SpremembaZASLONA(QWidget &formMain, int language)
{
    for (const LanguageCaption &entry : kLanguageCaptions)
        setNamedCaption(formMain, QString::fromLatin1(entry.control),
                        QString::fromLatin1(language == 1 ? entry.croatian : entry.slovenian));
    formMain.update();
}

void applyFixedCaptions(QWidget &formMain)
{
    // Nothing set here depends on the language, so SpremembaZASLONA never has to undo it.
    formMain.setWindowTitle(QStringLiteral("Dalvex"));
    for (int i = 0; i < kPortButtons; ++i)
        setNamedCaption(formMain, QStringLiteral("OptCom%1").arg(i), QString::number(i + 1));
    for (std::size_t i = 0; i < kSpeedCaptions.size(); ++i)
        setNamedCaption(formMain, QStringLiteral("OptHITROST%1").arg(i),
                        QString::fromLatin1(kSpeedCaptions[i]));
    for (const FixedCaption &entry : kFixedCaptions)
        setNamedCaption(formMain, QString::fromLatin1(entry.control), QString::fromLatin1(entry.text));
}

// Each X variant uses the horizontal dpi and each Y variant the vertical one. For example, 2880
// twips at 96 dpi give 192 pixels.
int twipsToPixelsX(int twips, const QWidget *widget) { return scaled(twips, dpiX(widget), kTwipsPerInch); }
int twipsToPixelsY(int twips, const QWidget *widget) { return scaled(twips, dpiY(widget), kTwipsPerInch); }
int pixelsToTwipsX(int pixels, const QWidget *widget) { return scaled(pixels, kTwipsPerInch, dpiX(widget)); }
int pixelsToTwipsY(int pixels, const QWidget *widget) { return scaled(pixels, kTwipsPerInch, dpiY(widget)); }

QPoint centredPosition(const QRect &screen, const QSize &window)
{
    // Integer halving rounds down, and a window larger than the screen gets a negative offset. For
    // example, a screen 1920 wide and a window 801 wide give x 559.
    return {screen.x() + (screen.width() - window.width()) / 2,
            screen.y() + (screen.height() - window.height()) / 2};
}

QPoint centredOnScreen(const QWidget &window)
{
    // Centres the outer size, so the frame is centred as well, not only the client area.
    return centredPosition(screenRect(window), outerSize(window));
}

QPoint againstRightEdge(const QWidget &window, int twipsAboveBottom)
{
    const QRect screen = screenRect(window);
    const QSize size = outerSize(window);
    // The right edge sits flush with the screen. The bottom sits twipsAboveBottom above the
    // screen's bottom, converted with the vertical dpi; for example, 600 twips at 96 dpi leave 40
    // pixels.
    return {screen.x() + screen.width() - size.width(),
            screen.y() + screen.height() - size.height() - twipsToPixelsY(twipsAboveBottom, &window)};
}

} // namespace dalvex
