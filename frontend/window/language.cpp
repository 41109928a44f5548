#include "language.h"

#include "command_line.h"
#include "operator_texts.h"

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

// Which control shows which text; the texts are in the catalogue.
struct Caption {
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

constexpr std::array<Caption, 24> kFixedCaptions{{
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
}};

constexpr std::array<const char *, 5> kSpeedCaptions{"9600", "19200", "115200", "38400", "57600"};
constexpr int kPortButtons = 16;
constexpr double kTwipsPerInch = 1440.0;

void setNamedCaption(QWidget &root, const QString &name, const QString &text)
{
    if (QObject *control = root.findChild<QObject *>(name))
        setCaption(control, text);
}

const QScreen *screenOf(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

double dpiX(const QWidget *widget)
{
    const QScreen *screen = screenOf(widget);
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double dpiY(const QWidget *widget)
{
    const QScreen *screen = screenOf(widget);
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

int scaled(int value, double numerator, double denominator)
{
    return static_cast<int>(std::lround(value * numerator / denominator));
}

QRect screenRect(const QWidget &window)
{
    const QScreen *screen = screenOf(&window);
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
    for (const Caption &entry : kLanguageCaptions)
        setNamedCaption(formMain, QString::fromLatin1(entry.control), operatorText(entry.text, language));
    formMain.update();
}

void applyFixedCaptions(QWidget &formMain)
{
    formMain.setWindowTitle(operatorText(Text::WindowTitle, 0));
    for (int i = 0; i < kPortButtons; ++i)
        setNamedCaption(formMain, QStringLiteral("OptCom%1").arg(i), QString::number(i + 1));
    for (std::size_t i = 0; i < kSpeedCaptions.size(); ++i)
        setNamedCaption(formMain, QStringLiteral("OptHITROST%1").arg(i),
                        QString::fromLatin1(kSpeedCaptions[i]));
    for (const Caption &entry : kFixedCaptions)
        setNamedCaption(formMain, QString::fromLatin1(entry.control), operatorText(entry.text, 0));
}

int twipsToPixelsX(int twips, const QWidget *widget) { return scaled(twips, dpiX(widget), kTwipsPerInch); }
int twipsToPixelsY(int twips, const QWidget *widget) { return scaled(twips, dpiY(widget), kTwipsPerInch); }
int pixelsToTwipsX(int pixels, const QWidget *widget) { return scaled(pixels, kTwipsPerInch, dpiX(widget)); }
int pixelsToTwipsY(int pixels, const QWidget *widget) { return scaled(pixels, kTwipsPerInch, dpiY(widget)); }

QPoint centredPosition(const QRect &screen, const QSize &window)
{
    return {screen.x() + (screen.width() - window.width()) / 2,
            screen.y() + (screen.height() - window.height()) / 2};
}

QPoint centredOnScreen(const QWidget &window)
{
    return centredPosition(screenRect(window), outerSize(window));
}

void placeAndShow(QWidget &window, QString &posX, QString &posY)
{
    const bool centreX = posX.isEmpty();
    const bool centreY = posY.isEmpty();
    const QPoint centred = centredOnScreen(window);
    if (centreX)
        posX = QString::number(pixelsToTwipsX(centred.x(), &window));
    if (centreY)
        posY = QString::number(pixelsToTwipsY(centred.y(), &window));
    window.move(twipsToPixelsX(toWholeNumber(posX), &window), twipsToPixelsY(toWholeNumber(posY), &window));
    window.show();
    // The window frame is known only now: centre by the outer size.
    if (centreX || centreY) {
        const QPoint framed = centredOnScreen(window);
        window.move(centreX ? framed.x() : window.x(), centreY ? framed.y() : window.y());
    }
}

QPoint againstRightEdge(const QWidget &window, int twipsAboveBottom)
{
    const QRect screen = screenRect(window);
    const QSize size = outerSize(window);
    return {screen.x() + screen.width() - size.width(),
            screen.y() + screen.height() - size.height() - twipsToPixelsY(twipsAboveBottom, &window)};
}

} // namespace dalvex
