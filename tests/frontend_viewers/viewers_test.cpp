// The log viewer, the instructions and the about window.
#include "message_lookup.h"
#include "viewers.h"

#include <zumo/version.h>

#include "instructions_search.h"
#include "program_icon.h"
#include "run_display.h"
#include "window_placement.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace dalvex {
namespace {

// An ASSERT in a helper ends only the helper. The calling test goes on but is marked failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Counts top-level widgets with this object name, to show that opening a viewer again makes no
// second window.
int topLevelCount(const QString &objectName)
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += widget->objectName() == objectName ? 1 : 0;
    return count;
}

QString shownText(QWidget *viewer)
{
    auto *area = viewer ? viewer->findChild<QPlainTextEdit *>(QStringLiteral("Text1")) : nullptr;
    // A missing viewer or text area gives "<no Text1>", so the comparison fails visibly instead of
    // dereferencing null.
    return area ? area->toPlainText() : QStringLiteral("<no Text1>");
}

QAction *action(QWidget *viewer, const char *name)
{
    // Null-safe for a missing viewer. The caller still asserts that the returned action is not
    // null.
    return viewer ? viewer->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
}

// Press and release at (2, 2) are sent synchronously, so the click's effect is visible as soon as
// this returns. The release carries no held buttons, which completes the click.
void click(QWidget *target)
{
    const QPointF at(2, 2);
    QMouseEvent press(
        QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Each test starts with a shown main window and no viewer, and leaves none.
class Viewers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_main = std::make_unique<QMainWindow>();
        // Every viewer opens with this main window as owner, and the tests check its visibility
        // after a viewer closes.
        m_main->setObjectName(QStringLiteral("FormMain"));
        m_main->show();
    }
    void TearDown() override
    {
        closeViewers();
        // Deferred deletes are flushed after closing the viewers and again after dropping the main
        // window. That way no viewer from this test is left for the next one's lookups by name.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_main.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    std::unique_ptr<QMainWindow> m_main;
};

TEST_F(Viewers, LogShowsEachCrLfLineWithALineBreak)
{
    // CR LF line ends, which the viewer must show as plain line breaks.
    writeFile(path("LOG.txt"), "2024.01.02 10:00:00 prvi\r\ndrugi\r\ntretji\r\n");
    openLogViewer(m_main.get(), m_dir.path(), 0);
    // openViewer returns the open viewer with this object name, or null when there is none.
    QWidget *log = openViewer(QStringLiteral("frmLOG"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isVisible());
    EXPECT_EQ(log->windowTitle(), QStringLiteral("LOG - Dalvex"));
    EXPECT_EQ(shownText(log), QStringLiteral("2024.01.02 10:00:00 prvi\ndrugi\ntretji\n"));
    auto *area = log->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->blockCount(), 4); // three lines and the empty one after the last
    EXPECT_TRUE(area->isReadOnly());
    EXPECT_EQ(area->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(area->font().fixedPitch());
}

TEST(ProgramIcon, IsTheCompiledInPictureAtEverySize)
{
    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull());
    // The icon must offer each of these square sizes itself, not only scale to them.
    for (int size : {16, 32, 64, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    // The screen's frame of the picture, top left: #2f5d8a.
    const QImage image = icon.pixmap(QSize(64, 64)).toImage();
    EXPECT_EQ(image.pixelColor(5, 11), QColor(0x2f, 0x5d, 0x8a));
    // The corner pixel is fully transparent, so the picture is not a plain filled square.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST_F(Viewers, EveryViewerCarriesTheMainWindowsIcon)
{
    m_main->setWindowIcon(programIcon());
    openLogViewer(m_main.get(), m_dir.path(), 0);
    openInstructions(m_main.get(), m_dir.path(), 0);
    openAbout(m_main.get());
    for (const char *name : {"frmLOG", "frmNAVODILA", "frmAbout"}) {
        QWidget *viewer = openViewer(QString::fromLatin1(name));
        ASSERT_NE(viewer, nullptr) << name;
        // Icons are compared by cache key, because QIcon has no equality operator.
        EXPECT_EQ(viewer->windowIcon().cacheKey(), programIcon().cacheKey()) << name;
    }
}

// No LOG.txt is written: the viewer still opens, and shows nothing.
TEST_F(Viewers, MissingLogShowsAnEmptyViewer)
{
    openLogViewer(m_main.get(), m_dir.path(), 0);
    QWidget *log = openViewer(QStringLiteral("frmLOG"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isVisible());
    EXPECT_EQ(shownText(log), QString());
}

TEST_F(Viewers, SecondOpeningBringsTheSameWindowWithoutReloading)
{
    writeFile(path("LOG.txt"), "prva\r\n");
    openLogViewer(m_main.get(), m_dir.path(), 0);
    QWidget *first = openViewer(QStringLiteral("frmLOG"));
    // The file grows before the second opening, yet the shown text stays at the first content. So
    // the window is brought forward, not reloaded.
    writeFile(path("LOG.txt"), "prva\r\nnova\r\n");
    openLogViewer(m_main.get(), m_dir.path(), 0);
    EXPECT_EQ(openViewer(QStringLiteral("frmLOG")), first);
    EXPECT_EQ(topLevelCount(QStringLiteral("frmLOG")), 1);
    EXPECT_EQ(shownText(first), QStringLiteral("prva\n"));
}

TEST_F(Viewers, LogOpensAgainAfterItWasClosed)
{
    writeFile(path("LOG.txt"), "prva\n");
    openLogViewer(m_main.get(), m_dir.path(), 0);
    openViewer(QStringLiteral("frmLOG"))->close();
    // Closing schedules the viewer's deletion. Once the flush runs, no viewer is left, so the next
    // opening reads the file again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openViewer(QStringLiteral("frmLOG")), nullptr);
    writeFile(path("LOG.txt"), "druga\n");
    openLogViewer(m_main.get(), m_dir.path(), 0);
    EXPECT_EQ(shownText(openViewer(QStringLiteral("frmLOG"))), QStringLiteral("druga\n"));
}

TEST_F(Viewers, LogExitEntryFollowsTheLanguageAndShowsTheMainWindow)
{
    for (int language : {0, 1}) {
        // The main window is hidden on each pass, so its visibility after the exit entry shows
        // that the entry brought it back.
        m_main->hide();
        openLogViewer(m_main.get(), m_dir.path(), language);
        QWidget *log = openViewer(QStringLiteral("frmLOG"));
        QAction *exit = action(log, "mnuVEN");
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->text(), language == 1 ? QStringLiteral("&Izlaz") : QStringLiteral("&Izhod"));
        EXPECT_EQ(log->windowTitle(), QStringLiteral("LOG - Dalvex"));
        exit->trigger();
        EXPECT_FALSE(log->isVisible());
        EXPECT_TRUE(m_main->isVisible());
        // After the flush the viewer is gone, so the pass with language 1 builds a new viewer with
        // the other exit caption.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openViewer(QStringLiteral("frmLOG")), nullptr);
    }
}

// The log viewer opens over the main window, where the operator looks, not
// at the screen's bottom-right edge.
TEST_F(Viewers, LogOpensCentredOverTheMainWindow)
{
    m_main->resize(600, 400);
    m_main->move(100, 80);
    openLogViewer(m_main.get(), m_dir.path(), 0);
    QWidget *log = openViewer(QStringLiteral("frmLOG"));
    ASSERT_NE(log, nullptr);
    // The expected corner comes from the owner's frame and the log's own frame size, clamped to
    // the log's screen.
    EXPECT_EQ(log->pos(),
        centredOverPosition(log->screen()->geometry(), m_main->frameGeometry(), log->frameGeometry().size()));
}

struct CentredCase {
    const char *name;
    QRect owner;
    QSize window;
    QPoint expected;
};

TEST(CentredOver, CentresOnTheOwnerAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1024, 768);
    // centred: the owner's centre at (400, 300) less half of 200x100 gives (300, 250).
    // owner_at_bottom_right: 850 would run off the right edge, so x is clamped to 1024 - 400 = 624
    // and y to 768 - 300 = 468. Corners off the left or top clamp to 0.
    const CentredCase cases[] = {
        {"centred", {100, 100, 600, 400}, {200, 100}, {300, 250}},
        {"bigger_than_owner", {100, 100, 200, 100}, {400, 300}, {0, 0}},
        {"owner_at_bottom_right", {900, 700, 300, 200}, {400, 300}, {624, 468}},
        {"owner_off_left_top", {-300, -200, 200, 100}, {100, 50}, {0, 0}},
    };
    for (const CentredCase &c : cases)
        EXPECT_EQ(centredOverPosition(screen, c.owner, c.window), c.expected) << c.name;
}

// An error box is as wide as its text; its title (message 7's, say) must
// not be cut after a few letters.
TEST(MessageBoxTitle, FitsTheBox)
{
    for (const QString &title : {test::messageTitle(7), test::messageTitle(19, test::kCroatian)}) {
        QMessageBox box(QMessageBox::Critical, title, QStringLiteral("Napaka!"), QMessageBox::Ok);
        // The title's width is measured before keepTitleWhole, and the box's size hint must then
        // exceed it.
        const int titleWidth = box.fontMetrics().horizontalAdvance(title);
        keepTitleWhole(box, title);
        EXPECT_GT(box.sizeHint().width(), titleWidth) << title.toStdString();
    }
}

struct InstructionsCase {
    const char *name;
    int language;
    const char *title;
    const char *exitCaption;
    const char *shown;
};

const InstructionsCase kInstructionsCases[] = {
    {"slovenian", 0, "NAVODILA - Dalvex", "&Izhod", "slovensko\n"},
    {"croatian", 1, "UPUTE - Dalvex", "&Izlaz", "hrvatski\n"},
};

class Instructions : public Viewers, public ::testing::WithParamInterface<InstructionsCase> { };

TEST_P(Instructions, FileTitleAndExitFollowTheLanguage)
{
    const InstructionsCase &c = GetParam();
    // One file has CR LF line ends and the other LF only, so each language also checks that the
    // line ends are handled.
    writeFile(path("navodila.txt"), "slovensko\r\n");
    writeFile(path("upute.txt"), "hrvatski\n");
    openInstructions(m_main.get(), m_dir.path(), c.language);
    QWidget *viewer = openViewer(QStringLiteral("frmNAVODILA"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), QString::fromLatin1(c.title));
    EXPECT_EQ(shownText(viewer), QString::fromLatin1(c.shown));
    QAction *exit = action(viewer, "mnuBezVen");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), QString::fromLatin1(c.exitCaption));
    // The instructions sit centred on the screen, unlike the log, which centres over the main
    // window.
    EXPECT_EQ(viewer->frameGeometry().topLeft(), centredOnScreen(*viewer));
}

INSTANTIATE_TEST_SUITE_P(ByLanguage, Instructions, ::testing::ValuesIn(kInstructionsCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(Viewers, InstructionsKeepTheirLanguageUntilOpenedAgain)
{
    writeFile(path("navodila.txt"), "slovensko\n");
    writeFile(path("upute.txt"), "hrvatski\n");
    openInstructions(m_main.get(), m_dir.path(), 0);
    QWidget *viewer = openViewer(QStringLiteral("frmNAVODILA"));
    openInstructions(m_main.get(), m_dir.path(), 1); // brought forward, not reloaded
    EXPECT_EQ(shownText(viewer), QStringLiteral("slovensko\n"));
    EXPECT_EQ(topLevelCount(QStringLiteral("frmNAVODILA")), 1);
    viewer->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the close and the flush, opening again builds a new viewer, which now loads the
    // Croatian file.
    openInstructions(m_main.get(), m_dir.path(), 1);
    EXPECT_EQ(shownText(openViewer(QStringLiteral("frmNAVODILA"))), QStringLiteral("hrvatski\n"));
}

struct MissingInstructionsCase {
    const char *name;
    int language;
    const char *shownBeforeDirs;
};

class MissingInstructions : public Viewers, public ::testing::WithParamInterface<MissingInstructionsCase> { };

TEST_P(MissingInstructions, SayWhereTheyWereLookedFor)
{
    const MissingInstructionsCase &c = GetParam();
    // The other language's file is there; it is not shown in its place.
    writeFile(path(c.language == 1 ? "navodila.txt" : "upute.txt"), "druga\n");
    // The "share" folder is never created, yet it must still be named in the message. The folders
    // are joined with ", ".
    const QStringList dirs{m_dir.path(), path("share")};
    openInstructions(m_main.get(), dirs, c.language);
    QWidget *viewer = openViewer(QStringLiteral("frmNAVODILA"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(shownText(viewer),
        QString::fromLatin1(c.shownBeforeDirs) + m_dir.path() + QStringLiteral(", ") + path("share") +
            QLatin1Char('\n'));
}

INSTANTIATE_TEST_SUITE_P(ByLanguage, MissingInstructions,
    ::testing::Values(MissingInstructionsCase{"slovenian", 0, "Datoteke navodila.txt ni bilo mogoce najti; iskano v: "},
        MissingInstructionsCase{"croatian", 1, "Datoteka upute.txt nije pronadena; trazeno u: "}),
    [](const auto &row) { return std::string(row.param.name); });

struct SearchDirsCase {
    const char *name;
    const char *programDir;
    const char *applicationDir;
    const char *buildProgramDir;
    const char *sourceDir;
    QStringList expected;
};

class SearchDirs : public ::testing::TestWithParam<SearchDirsCase> { };

TEST_P(SearchDirs, ProgramDirectoryThenProgramFolderThenShareThenSourceForABuildRun)
{
    const SearchDirsCase &c = GetParam();
    EXPECT_EQ(instructionSearchDirs(QString::fromLatin1(c.programDir), QString::fromLatin1(c.applicationDir),
                  QString::fromLatin1(c.buildProgramDir), QString::fromLatin1(c.sourceDir)),
        c.expected);
}

// The program directory comes first, with its trailing slash dropped. The application folder comes
// next, unless it equals the program directory, and then its parent's share/Dalvex, for example
// /usr/bin giving /usr/share/Dalvex. The source directory is added only when the application
// folder is the build's program folder. An empty application folder leaves only the program
// directory.
const SearchDirsCase kSearchDirsCases[] = {
    {"installed", "/home/u/.local/share/Dalvex/", "/usr/bin", "/b/bin", "/s/frontend/resources",
        {"/home/u/.local/share/Dalvex", "/usr/bin", "/usr/share/Dalvex"}},
    {"build_tree_run", "/tmp/office/", "/b/bin", "/b/bin", "/s/frontend/resources",
        {"/tmp/office", "/b/bin", "/b/share/Dalvex", "/s/frontend/resources"}},
    {"build_tree_run_in_its_own_folder", "/b/bin/", "/b/bin", "/b/bin/", "/s/frontend/resources",
        {"/b/bin", "/b/share/Dalvex", "/s/frontend/resources"}},
    {"copy_of_the_build_elsewhere", "/opt/d/", "/opt/d", "/b/bin", "/s/frontend/resources",
        {"/opt/d", "/opt/share/Dalvex"}},
    {"no_build_tree_known", "/p/", "/usr/local/bin", "", "", {"/p", "/usr/local/bin", "/usr/local/share/Dalvex"}},
    {"no_application", "/p/", "", "/b/bin", "/s/frontend/resources", {"/p"}},
};

INSTANTIATE_TEST_SUITE_P(Layouts, SearchDirs, ::testing::ValuesIn(kSearchDirsCases),
    [](const auto &row) { return std::string(row.param.name); });

// Which of three folders holds the file decides which one is shown.
struct FindCase {
    const char *name;
    int language;
    // Each entry names the file written in folder d0, d1 or d2, or is nullptr when that folder
    // stays empty.
    std::array<const char *, 3> files; // per folder: the file written there, or nullptr
    int foundIn;                       // -1: none
};

class FindInstructions : public ::testing::TestWithParam<FindCase> { };

TEST_P(FindInstructions, FirstFolderHoldingTheLanguagesFileWins)
{
    const FindCase &c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QStringList dirs;
    for (int i = 0; i < 3; ++i) {
        dirs << root.filePath(QStringLiteral("d%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(dirs.last()));
        if (c.files[i])
            writeFile(QDir(dirs.last()).filePath(QString::fromLatin1(c.files[i])), "x\n");
    }
    // The expected path uses instructionsFileName, so the row does not repeat the language's file
    // name.
    const QString expected =
        c.foundIn < 0 ? QString() : QDir(dirs[c.foundIn]).filePath(instructionsFileName(c.language));
    EXPECT_EQ(findInstructionsFile(dirs, c.language), expected);
}

// other_language_only: Croatian is asked for while only navodila.txt exists, so nothing is found.
const FindCase kFindCases[] = {
    {"program_directory_first", 0, {"navodila.txt", "navodila.txt", "navodila.txt"}, 0},
    {"program_folder_next", 0, {nullptr, "navodila.txt", "navodila.txt"}, 1},
    {"last_folder", 1, {nullptr, nullptr, "upute.txt"}, 2},
    {"other_language_only", 1, {"navodila.txt", "navodila.txt", nullptr}, -1},
    {"none", 0, {nullptr, nullptr, nullptr}, -1},
};

INSTANTIATE_TEST_SUITE_P(Folders, FindInstructions, ::testing::ValuesIn(kFindCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST(FindInstructionsFolder, AFolderOfTheFilesNameIsNotTheFile)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A directory named navodila.txt in folder a must be passed over in favour of the real file in
    // folder b.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("a/navodila.txt")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("b")));
    writeFile(root.filePath(QStringLiteral("b/navodila.txt")), "x\n");
    EXPECT_EQ(findInstructionsFile({root.filePath(QStringLiteral("a")), root.filePath(QStringLiteral("b"))}, 0),
        root.filePath(QStringLiteral("b/navodila.txt")));
}

TEST_F(Viewers, InstructionsExitShowsTheMainWindowButTheCloseControlDoesNot)
{
    m_main->hide();
    openInstructions(m_main.get(), m_dir.path(), 0);
    // The window's close control hides the viewer but leaves the hidden main window hidden.
    openViewer(QStringLiteral("frmNAVODILA"))->close();
    EXPECT_FALSE(m_main->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    openInstructions(m_main.get(), m_dir.path(), 0);
    // The exit entry, unlike the close control, brings the main window back.
    action(openViewer(QStringLiteral("frmNAVODILA")), "mnuBezVen")->trigger();
    EXPECT_TRUE(m_main->isVisible());
}

TEST_F(Viewers, ViewersLeaveTheMainWindowUsable)
{
    openLogViewer(m_main.get(), m_dir.path(), 0);
    openInstructions(m_main.get(), m_dir.path(), 0);
    // No modal widget means the viewers do not block input to the main window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_TRUE(m_main->isEnabled());
}

TEST_F(Viewers, ViewersGoWithTheMainWindow)
{
    openLogViewer(m_main.get(), m_dir.path(), 0);
    openInstructions(m_main.get(), m_dir.path(), 0);
    // Destroying the owner must take both viewers with it. After the flush, neither can be found
    // by name.
    m_main.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openViewer(QStringLiteral("frmLOG")), nullptr);
    EXPECT_EQ(openViewer(QStringLiteral("frmNAVODILA")), nullptr);
}

class About : public Viewers, public ::testing::WithParamInterface<const char *> { };

TEST_P(About, StaysBesideTheMainWindowUntilClicked)
{
    openAbout(m_main.get());
    QWidget *about = openViewer(QStringLiteral("frmAbout"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(m_main->isVisible()) << "the About box must not hide the main window";
    // The About box has no window title, only its labels.
    EXPECT_TRUE(about->windowTitle().isEmpty());

    // The parameter is the object name of the child that is clicked: the frame, the picture or one
    // of two labels.
    auto *target = about->findChild<QWidget *>(QString::fromLatin1(GetParam()));
    ASSERT_NE(target, nullptr);
    click(target);
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(m_main->isVisible());
}

TEST_F(Viewers, AboutClosesOnEscape)
{
    openAbout(m_main.get());
    QWidget *about = openViewer(QStringLiteral("frmAbout"));
    ASSERT_NE(about, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(about, &escape);
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(m_main->isVisible());
}

INSTANTIATE_TEST_SUITE_P(ClickOn, About, ::testing::Values("Frame1", "Picture1", "Label3", "Label4"),
    [](const auto &row) { return std::string(row.param); });

TEST_F(Viewers, AboutShowsNameVersionAndPicture)
{
    openAbout(m_main.get());
    QWidget *about = openViewer(QStringLiteral("frmAbout"));
    ASSERT_NE(about, nullptr);
    auto *name = about->findChild<QLabel *>(QStringLiteral("Label2"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Dalvex"));
    // The program name is set larger than the application's default font.
    EXPECT_GT(name->font().pointSize(), QApplication::font().pointSize());
    auto *version = about->findChild<QLabel *>(QStringLiteral("Label3"));
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->text().contains(QStringLiteral(ZUMO_VERSION)));
    auto *picture = about->findChild<QLabel *>(QStringLiteral("Picture1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_NE(about->findChild<QGroupBox *>(QStringLiteral("Frame1")), nullptr);

    // A second opening must not add a second About window.
    openAbout(m_main.get());
    EXPECT_EQ(topLevelCount(QStringLiteral("frmAbout")), 1);
}

TEST_F(Viewers, AboutClosedByItsCloseControlShowsTheMainWindow)
{
    openAbout(m_main.get());
    openViewer(QStringLiteral("frmAbout"))->close();
    // Closing About by its close control shows the main window, unlike the close control of the
    // instructions.
    EXPECT_TRUE(m_main->isVisible());
}

struct TextCase {
    const char *name;
    QByteArray bytes;
    const char *shown;
};

// CR LF and LF both become LF, and a missing final break is added. An empty file stays empty, and
// a lone CR inside a line is kept as it is.
const TextCase kTextCases[] = {
    {"crlf_lines", "a\r\nb\r\n", "a\nb\n"},
    {"lf_lines", "a\nb\n", "a\nb\n"},
    {"mixed_line_ends", "a\r\nb\nc\r\n", "a\nb\nc\n"},
    {"last_line_without_end", "a\r\nb", "a\nb\n"},
    {"empty_lines_kept", "a\r\n\r\nb\r\n", "a\n\nb\n"},
    {"empty_file", "", ""},
    {"lone_carriage_return_inside_line", "a\rb\n", "a\rb\n"},
};

class ViewerText : public ::testing::TestWithParam<TextCase> { };

TEST_P(ViewerText, LinesEachEndWithALineBreak)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("t.txt"));
    writeFile(file, GetParam().bytes);
    EXPECT_EQ(readViewerText(file), QString::fromLatin1(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViewerText, ::testing::ValuesIn(kTextCases), [](const auto &row) { return std::string(row.param.name); });

TEST(ViewerTextEncoding, Latin1WhenNotUtf8AndUtf8WhenValid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString latin = dir.filePath(QStringLiteral("latin.txt"));
    writeFile(latin, "\xe8\x65\n"); // not valid UTF-8
    // Each byte becomes one Latin-1 character, so 0xE8 stays a single letter.
    EXPECT_EQ(readViewerText(latin), QString::fromLatin1("\xe8\x65\n"));
    const QString utf8 = dir.filePath(QStringLiteral("utf8.txt"));
    writeFile(utf8, "\xc4\x8d\n");
    // The two bytes C4 8D decode as valid UTF-8 to the single character U+010D.
    EXPECT_EQ(readViewerText(utf8), QString(QChar(0x10d)) + QLatin1Char('\n'));
}

TEST(ViewerTextPath, UnreadableFileGivesEmptyText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(readViewerText(dir.filePath(QStringLiteral("none.txt"))), QString());
    // A missing file and a directory both give empty text rather than an error.
    EXPECT_EQ(readViewerText(dir.path()), QString()); // a directory
}

TEST(InstructionsPath, ByLanguage)
{
    EXPECT_TRUE(instructionsPath(QStringLiteral("/p"), 0).endsWith(QStringLiteral("/navodila.txt")));
    EXPECT_TRUE(instructionsPath(QStringLiteral("/p/"), 1).endsWith(QStringLiteral("/upute.txt")));
    // The file name is joined to the folder without doubling the slash when the folder ends in
    // one.
    EXPECT_FALSE(instructionsPath(QStringLiteral("/p/"), 1).contains(QStringLiteral("//")));
}

struct ShippedCase {
    const char *name;
    int language;
};

class ShippedInstructions : public Viewers, public ::testing::WithParamInterface<ShippedCase> { };

TEST_P(ShippedInstructions, AreShortPlainAsciiGuidesToTheMainWindow)
{
    const QString resources = QStringLiteral(DALVEX_RESOURCES_DIR);
    QFile file(instructionsPath(resources, GetParam().language));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_GT(bytes.size(), 500);
    // char may be signed, so any byte of 0x80 or above falls outside the ' ' to '~' range and
    // fails. The report shows the byte's value.
    for (char byte : bytes)
        ASSERT_TRUE(byte == '\n' || byte == '\r' || (byte >= ' ' && byte <= '~')) << int(byte);
    for (const char *topic :
        {"PC -> Norvi", "Norvi -> PC", "Naziv datoteke", "Parametri", "+F", ".VEN", ".NOT", "LOG.txt", "Pomoc > Log"})
        EXPECT_TRUE(bytes.contains(topic)) << topic;

    openInstructions(m_main.get(), resources, GetParam().language);
    // The lengths match only if the file has no CR LF pairs and ends with a line break. The viewer
    // drops each such CR and adds a missing final break, and each ASCII byte is one character.
    EXPECT_EQ(shownText(openViewer(QStringLiteral("frmNAVODILA"))).size(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(ByLanguage, ShippedInstructions,
    ::testing::Values(ShippedCase{"slovenian", 0}, ShippedCase{"croatian", 1}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace dalvex
