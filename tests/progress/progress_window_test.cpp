// The progress windows, in a process that runs a QApplication (offscreen).
#include "bar_control.h"
#include "progress_window.h"
#include "qt_progress_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

namespace zumo::progress {
namespace {

// Default transfer settings with only the window kind set: 1 is the counter window, 2 the bar
// window.
core::TransferSettings withKind(unsigned kind)
{
    core::TransferSettings s;
    s.windowKind = kind;
    return s;
}

// The progress windows that are up: the dialogs with an Abort button.
QList<QDialog *> progressWindows()
{
    // Only dialogs with a child push button named abort count, so an owner widget or any other
    // top-level window is not found.
    QList<QDialog *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (dialog != nullptr && dialog->findChild<QPushButton *>(QStringLiteral("abort")) != nullptr)
            found.append(dialog);
    }
    return found;
}

// Creates views against the fixture's own abort code and result. m_result starts at -1, so the
// check in create proves that createProgressView wrote 0 on success.
class Window : public ::testing::Test {
protected:
    std::unique_ptr<core::ProgressView> create(const core::TransferSettings &s, QWidget *owner = nullptr)
    {
        auto view = createProgressView(s, m_abortCode, owner, m_result);
        EXPECT_EQ(m_result, 0);
        return view;
    }

    // Gives null unless exactly one progress window is up, so a window left over from earlier, or
    // a second window, fails the test.
    static QDialog *onlyWindow()
    {
        const QList<QDialog *> windows = progressWindows();
        return windows.size() == 1 ? windows.front() : nullptr;
    }

    template <typename T>
    static T *control(QDialog *dialog, const char *name)
    {
        // A missing control is reported here by name; callers still assert on the pointer before
        // they use it.
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The view writes this when the user aborts: 90 means abort, and 0 means it was left
    // untouched.
    std::atomic<std::uint8_t> m_abortCode{0};
    int m_result = -1;
};

// One row: the window kind, the transfer direction, which control the window should hold, and the
// caption expected.
struct CaptionCase {
    const char *name;
    unsigned kind;
    bool receive;
    bool bar; // the bar window, else the counter window
    const char *caption;
};

const CaptionCase kCaptionCases[] = {
    {"counter_sending", 1, false, false, "Pr. na  TERMIN."},
    {"counter_receiving", 1, true, false, "Pr. na  PC       "},
    {"bar_sending", 2, false, true, "Pr. na  TERMIN."},
    {"bar_receiving", 2, true, true, "Pr. na  PC       "},
};

void PrintTo(const CaptionCase &row, std::ostream *os) { *os << row.name; }

class Caption : public Window, public ::testing::WithParamInterface<CaptionCase> { };

TEST_P(Caption, ShownAtOnceAndCaptionedForTheDirection)
{
    const CaptionCase &c = GetParam();
    core::TransferSettings s = withKind(c.kind);
    s.receive = c.receive;
    auto view = create(s);
    ASSERT_NE(view, nullptr);
    QDialog *dialog = onlyWindow();
    ASSERT_NE(dialog, nullptr);
    // The window is up and non-modal as soon as createProgressView returns, without a pump.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    // One window kind shows the bar, the other the counter; never both.
    EXPECT_EQ(dialog->findChild<BarControl *>(QStringLiteral("bar")) != nullptr, c.bar);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("counter")) != nullptr, !c.bar);
    EXPECT_EQ(dialog->windowTitle().toStdString(), c.caption);
    auto *abort = control<QPushButton>(dialog, "abort");
    ASSERT_NE(abort, nullptr);
    EXPECT_EQ(abort->text(), "Abort");
    EXPECT_TRUE(abort->isVisible());
    EXPECT_NE(control<QLabel>(dialog, "fileName"), nullptr);

    // Destroying the view takes its window with it.
    view.reset();
    EXPECT_TRUE(progressWindows().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Directions, Caption, ::testing::ValuesIn(kCaptionCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(Window, CounterShowsTheKeptValues)
{
    auto view = create(withKind(1));
    QDialog *dialog = onlyWindow();
    ASSERT_NE(dialog, nullptr);
    QLabel *counter = control<QLabel>(dialog, "counter");
    ASSERT_NE(counter, nullptr);
    // Before any update the counter shows zero of zero.
    EXPECT_EQ(counter->text(), "00000 / 00000");

    view->updateProgress(12, 100);
    EXPECT_EQ(counter->text(), "00012 / 00100");
    // Only the low 16 bits of the current count are kept, so 65541 shows as 5.
    view->updateProgress(65536u + 5u, 7);
    EXPECT_EQ(counter->text(), "00005 / 00007");
    view->updateProgress(9, -1);
    EXPECT_EQ(counter->text(), "00005 / 00007") << "a negative total only redraws";

    view->showFileName("DATA.TXT");
    EXPECT_EQ(control<QLabel>(dialog, "fileName")->text(), "DATA.TXT");
}

class AbortButton : public Window, public ::testing::WithParamInterface<unsigned> { };

TEST_P(AbortButton, ClickSetsNinetyAndTheWindowStays)
{
    auto view = create(withKind(GetParam()));
    QDialog *dialog = onlyWindow();
    ASSERT_NE(dialog, nullptr);
    auto *abort = control<QPushButton>(dialog, "abort");
    ASSERT_NE(abort, nullptr);

    // pump() runs before the check so that a click handled through the event queue has landed; the
    // click only sets the abort code, and the window stays up.
    abort->click();
    view->pump();
    EXPECT_EQ(m_abortCode.load(), 90);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(onlyWindow(), dialog);
}

// QDialog normally rejects on Escape and presses its default button on Enter or Return. Here
// neither may abort or hide the window, whether the key goes to the dialog or to the focused
// button.
TEST_P(AbortButton, EnterAndEscapeDoNothing)
{
    auto view = create(withKind(GetParam()));
    QDialog *dialog = onlyWindow();
    ASSERT_NE(dialog, nullptr);
    auto *abort = control<QPushButton>(dialog, "abort");
    ASSERT_NE(abort, nullptr);
    abort->setFocus();

    for (QWidget *target : {static_cast<QWidget *>(dialog), static_cast<QWidget *>(abort)}) {
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &release);
            view->pump();
        }
    }
    EXPECT_EQ(m_abortCode.load(), 0);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_P(AbortButton, ClosingTheWindowAborts)
{
    auto view = create(withKind(GetParam()));
    QDialog *dialog = onlyWindow();
    ASSERT_NE(dialog, nullptr);

    // close() returning true means the close was accepted; it sets the same abort code as the
    // button.
    EXPECT_TRUE(dialog->close());
    view->pump();
    EXPECT_EQ(m_abortCode.load(), 90);
    // Hidden, not gone: updates still land until the run ends.
    view->updateProgress(1, 3);
    view->showFileName("DATA.TXT");
    EXPECT_EQ(onlyWindow(), dialog);
    // The hidden window goes only when the view is destroyed.
    view.reset();
    EXPECT_TRUE(progressWindows().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, AbortButton, ::testing::Values(1u, 2u),
    [](const auto &row) { return std::string(row.param == 1 ? "counter" : "bar"); });

TEST_F(Window, ApplicationQuitIsNotLostAndAbortsTheRun)
{
    int exitCode = -1;
    std::unique_ptr<core::ProgressView> view;
    // Bounds the test if the quit were lost.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(2); });
    // The view is created inside the running event loop, and the posted Quit is picked up by
    // view->pump(). exec() must still return 0 for it rather than 2 from the timer, and the run
    // must see it as an abort, 90.
    QTimer::singleShot(0, [&] {
        view = create(withKind(2));
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        view->pump();
        view.reset();
    });
    exitCode = QApplication::exec();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(m_abortCode.load(), 90);
}

// Where the template puts the window, relative to `origin`.
QPoint templatePlace(QPoint origin)
{
    // The window's expected top-left corner: 24 dialog units right of and below origin, scaled by
    // the dialog font's base.
    const DialogBase base = detail::dialogBaseOf(detail::dialogFont());
    return origin + QPoint(dluToPixelsX(24, base), dluToPixelsY(24, base));
}

TEST_F(Window, TemplatePlaceRelativeToTheOwner)
{
    QWidget owner;
    // The owner is shown first so that mapToGlobal gives its place on the screen.
    owner.setGeometry(200, 150, 400, 300);
    owner.show();
    auto view = create(withKind(1), &owner);
    QDialog *dialog = onlyWindow();
    ASSERT_NE(dialog, nullptr);
    // The owner becomes the dialog's parent, which is why deleting the owner deletes the window in
    // the test below.
    EXPECT_EQ(dialog->parentWidget(), &owner);
    EXPECT_EQ(dialog->pos(), templatePlace(owner.mapToGlobal(QPoint(0, 0))));

    const DialogBase base = detail::dialogBaseOf(detail::dialogFont());
    // The window is 90 × 44 dialog units and the Abort button sits at 22, 28 with a size of 45 ×
    // 13. With an 8 × 16 base the window is 180 × 88 pixels.
    EXPECT_EQ(dialog->size(), QSize(dluToPixelsX(90, base), dluToPixelsY(44, base)));
    EXPECT_EQ(control<QPushButton>(dialog, "abort")->geometry(),
        QRect(dluToPixelsX(22, base), dluToPixelsY(28, base), dluToPixelsX(45, base), dluToPixelsY(13, base)));
}

TEST_F(Window, OwnerGoneDuringTheRunIsNotTouched)
{
    auto owner = std::make_unique<QWidget>();
    owner->show();
    auto view = create(withKind(2), owner.get());
    ASSERT_NE(onlyWindow(), nullptr);
    owner.reset(); // takes its child windows with it
    EXPECT_TRUE(progressWindows().isEmpty());
    // The view must survive calls made after its window is gone; the only check is that they
    // return.
    view->updateProgress(1, 3);
    view->showFileName("DATA.TXT");
    view->pump();
    view.reset();
}

// An option given for one axis replaces the template's coordinate on that axis only; the other
// axis keeps the template place.
struct PlaceCase {
    const char *name;
    bool xGiven;
    int x;
    bool yGiven;
    int y;
};

// -20 lies left of the screen and is kept as given, not pulled back onto it.
const PlaceCase kPlaceCases[] = {
    {"x_beyond_left_edge", true, -20, false, 0},
    {"y_only", false, 0, true, 300},
    {"x_and_y", true, 640, true, 480},
};

void PrintTo(const PlaceCase &row, std::ostream *os) { *os << row.name; }

class Placement : public Window, public ::testing::WithParamInterface<PlaceCase> { };

TEST_P(Placement, OptionsReplaceTheEdgesOnTheScreen)
{
    const PlaceCase &c = GetParam();
    QWidget owner;
    owner.setGeometry(100, 80, 400, 300);
    owner.show();
    core::TransferSettings s = withKind(2);
    s.windowXGiven = c.xGiven;
    s.windowX = c.x;
    s.windowYGiven = c.yGiven;
    s.windowY = c.y;
    auto view = create(s, &owner);
    QDialog *dialog = onlyWindow();
    ASSERT_NE(dialog, nullptr);
    const QPoint templ = templatePlace(owner.mapToGlobal(QPoint(0, 0)));
    // The outer frame, not the client area, is compared, so the options set the edge of the frame.
    EXPECT_EQ(dialog->frameGeometry().left(), c.xGiven ? c.x : templ.x());
    EXPECT_EQ(dialog->frameGeometry().top(), c.yGiven ? c.y : templ.y());
}

INSTANTIATE_TEST_SUITE_P(
    Options, Placement, ::testing::ValuesIn(kPlaceCases), [](const auto &row) { return std::string(row.param.name); });

TEST_F(Window, KindZeroShowsNothingButPumps)
{
    // Kind 0 must not add a top-level widget, yet it still accepts updates and pumps events.
    const int before = static_cast<int>(QApplication::topLevelWidgets().size());
    auto view = create(withKind(0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), before);
    view->updateProgress(1, 3);
    view->showFileName("DATA.TXT");

    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    view->pump();
    EXPECT_TRUE(ran) << "pump() processes pending events";
}

TEST_F(Window, UnknownKindCannotBeCreated)
{
    // createProgressView is called directly because create() would expect a zero result; kind 3
    // fails with 99 and leaves no window.
    auto view = createProgressView(withKind(3), m_abortCode, nullptr, m_result);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(m_result, 99);
    EXPECT_TRUE(progressWindows().isEmpty());
}

TEST_F(Window, NoWindowFromAnotherThread)
{
    std::unique_ptr<core::ProgressView> view;
    // A view asked for from a thread other than the GUI thread is refused with 99 instead of
    // making widgets there.
    std::thread other([&] { view = createProgressView(withKind(1), m_abortCode, nullptr, m_result); });
    other.join();
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(m_result, 99);
}

// The expected fill is a fraction of the bar's width, so each row holds for any font size.
struct BarCase {
    const char *name;
    unsigned current;
    long total;
    int filledNum; // done part: width x filledNum / filledDen
    int filledDen;
};

const BarCase kBarCases[] = {
    {"zero_of_zero_is_empty", 0, 0, 0, 1},
    {"one_of_three_is_a_third", 1, 3, 1, 3},
    {"three_of_three_is_full", 3, 3, 1, 1},
};

void PrintTo(const BarCase &row, std::ostream *os) { *os << row.name; }

class BarPaint : public Window, public ::testing::WithParamInterface<BarCase> { };

// Compares RGB only; the alpha of the grabbed pixel is ignored.
bool isColour(QRgb pixel, const QColor &colour) { return QColor(pixel).rgb() == colour.rgb(); }

TEST_P(BarPaint, DoneDarkBlueRestWhite)
{
    const BarCase &c = GetParam();
    auto view = create(withKind(2));
    QDialog *dialog = onlyWindow();
    ASSERT_NE(dialog, nullptr);
    auto *bar = dialog->findChild<BarControl *>(QStringLiteral("bar"));
    ASSERT_NE(bar, nullptr);
    view->updateProgress(c.current, c.total);

    const QImage image = bar->grab().toImage();
    const int w = image.width();
    ASSERT_EQ(w, bar->width());
    // For 1 of 3 on a bar w pixels wide, filled is w / 3, which lies left of textX at 40% of w, so
    // both colour loops run. textX keeps these checks clear of the percentage text.
    const int filled = w * c.filledNum / c.filledDen;
    const int textX = w * 4 / 10;
    // Left of the text every column is one colour from top to bottom.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < std::min(filled, textX); ++x)
            ASSERT_TRUE(isColour(image.pixel(x, y), kBarTextBlue)) << x << "," << y;
        for (int x = filled; x < textX; ++x)
            ASSERT_TRUE(isColour(image.pixel(x, y), kBarWhite)) << x << "," << y;
    }
    // The percentage is drawn: dark blue on white, pale yellow on the done part.
    bool textOnWhite = false;
    bool textOnDone = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = textX; x < w; ++x) {
            // Text must appear in dark blue on white exactly when the bar is not full, and in pale
            // yellow on the done part only when it is full. At one third, the whole text area lies
            // right of filled.
            textOnWhite |= x >= filled && isColour(image.pixel(x, y), kBarTextBlue);
            textOnDone |= x < filled && isColour(image.pixel(x, y), kBarPaleYellow);
        }
    }
    EXPECT_EQ(textOnWhite, filled < w);
    EXPECT_EQ(textOnDone, filled == w);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BarPaint, ::testing::ValuesIn(kBarCases), [](const auto &row) { return std::string(row.param.name); });

TEST_F(Window, BarKeepsItsValuesForEveryPaint)
{
    auto view = create(withKind(2));
    QDialog *dialog = onlyWindow();
    ASSERT_NE(dialog, nullptr);
    auto *bar = dialog->findChild<BarControl *>(QStringLiteral("bar"));
    ASSERT_NE(bar, nullptr);
    view->updateProgress(2, 3);
    // A negative total keeps 2 of 3, and a repaint after pump() draws the same picture.
    view->updateProgress(0, -1);
    const ProgressValues expected{2, 3};
    EXPECT_EQ(bar->values(), expected);
    const QImage first = bar->grab().toImage();
    view->pump();
    EXPECT_EQ(bar->grab().toImage(), first);
    // The top-left pixel lies in the done two thirds, so it is dark blue.
    EXPECT_TRUE(isColour(first.pixel(0, 0), kBarTextBlue));
}

// Counts the paints a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// With a total of 10000, 1 and 2 are 0.01% and 0.02%, both shown as 0.0% with no filled pixel. 10
// is 0.1%, a new text, and 11 is still 0.1%. 10000 fills the bar and reads 100.0%.
TEST_F(Window, BarPaintsOnlyWhenWhatIsDrawnChanges)
{
    struct Step {
        unsigned current;
        long total;
        bool paints;
    };
    // At 10,000 records one record moves neither a pixel nor a tenth of a
    // percent; ten records move the tenth.
    const Step steps[] = {
        {1, 10000, false}, {2, 10000, false}, {10, 10000, true}, {11, 10000, false}, {10000, 10000, true}};
    auto view = create(withKind(2));
    QDialog *dialog = onlyWindow();
    ASSERT_NE(dialog, nullptr);
    auto *bar = dialog->findChild<BarControl *>(QStringLiteral("bar"));
    ASSERT_NE(bar, nullptr);
    // The first pump lets the paints from showing the window run before counting starts, so only
    // paints caused by the steps are seen.
    view->pump();
    PaintCounter counter;
    bar->installEventFilter(&counter);
    for (const Step &s : steps) {
        SCOPED_TRACE(s.current);
        counter.paints = 0;
        view->updateProgress(s.current, s.total);
        view->pump();
        EXPECT_EQ(counter.paints > 0, s.paints);
        // The kept values change at every step, even when nothing is repainted.
        EXPECT_EQ(
            bar->values(), (ProgressValues{static_cast<std::uint16_t>(s.current), static_cast<std::int32_t>(s.total)}));
    }
}

} // namespace
} // namespace zumo::progress
