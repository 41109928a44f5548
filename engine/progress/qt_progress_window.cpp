/*
 * Builds the Qt progress dialogs of a run and keeps them current. QtProgressView loads the counter
 * or bar form into a ProgressDialog, scales the form's dialog-unit geometry to pixels from the
 * dialog font, places and shows it, and then feeds its label or bar from applyUpdate's values.
 * ProgressDialog swallows Escape, Enter and Return, and turns both its close box and the Abort
 * button into Er_ABORT in the shared abort code. A QPointer tracks the dialog, so updates become
 * no-ops once it has been destroyed, for instance along with its owner; PumpOnlyView serves kind 0
 * by only processing events.
 */
#include "qt_progress_window.h"

#include "bar_control.h"
#include "ui_bar_window.h"
#include "ui_counter_window.h"
#include "zumo/result_codes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <stdexcept>

namespace zumo::progress {

namespace detail {

QFont dialogFont()
{
    QFont font = QApplication::font();
    // The application font's family at a fixed 10 points, so the dialog-unit scaling below does
    // not follow the application's point size.
    font.setPointSize(10);
    return font;
}

DialogBase dialogBaseOf(const QFont &font)
{
    const QFontMetrics metrics(font);
    // Advance of all 52 letters; dialogBaseOf halves and rounds the per-26 width, giving the
    // rounded average.
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return progress::dialogBaseOf(letters, metrics.height());
}

} // namespace detail

namespace {

bool isDialogKey(const QEvent *event)
{
    // ShortcutOverride is matched too, so these keys are stopped before Qt can use them as
    // shortcuts.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    switch (static_cast<const QKeyEvent *>(event)->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return: return true;
    default: return false;
    }
}

// The dialog does no keyboard handling of its own: Escape does not close it
// and Enter does not press its default button. Closing it from the caption
// is the Abort command, as control 2 is the dialog's cancel.
class ProgressDialog final : public QDialog {
public:
    ProgressDialog(QWidget *owner, std::atomic<std::uint8_t> &abortCode)
        : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
        , m_abortCode(abortCode)
    { }

    void abort() { m_abortCode.store(Er_ABORT); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the Abort button: Escape, Enter and Return sent to it are dropped before
        // the button sees them.
        if (isDialogKey(event))
            return true;
        return QDialog::eventFilter(watched, event);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Accepting here stops QDialog's own handling, which would reject on Escape and press the
        // default button on Enter.
        if (isDialogKey(event)) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    // Closing is the dialog's cancel, control 2: it aborts. The window is
    // let go rather than kept, so that an application quit (which closes
    // every window first) is not refused and lost.
    void closeEvent(QCloseEvent *event) override
    {
        abort();
        event->accept();
    }

private:
    std::atomic<std::uint8_t> &m_abortCode;
};

QRect toPixels(const QRect &dlu, DialogBase base)
{
    // Each of x, y, width and height is scaled on its own axis; e.g. a width of 24 units at base x
    // 7 becomes 42 pixels.
    return {dluToPixelsX(dlu.x(), base), dluToPixelsY(dlu.y(), base), dluToPixelsX(dlu.width(), base),
        dluToPixelsY(dlu.height(), base)};
}

class QtProgressView final : public core::ProgressView {
public:
    QtProgressView(const core::TransferSettings &settings, std::atomic<std::uint8_t> &abortCode, QWidget *owner)
        : m_kind(settings.windowKind)
    {
        // Held in a unique_ptr until set-up ends, so the throw for an unknown kind deletes the
        // dialog.
        auto dialog = std::make_unique<ProgressDialog>(owner, abortCode);
        dialog->setFont(detail::dialogFont());
        if (m_kind == 1) {
            Ui::CounterWindow form;
            form.setupUi(dialog.get());
            // The form's widgets are children of the dialog, so these pointers stay valid after
            // the local form is gone.
            m_fileName = form.fileName;
            m_counter = form.counter;
            m_abort = form.abort;
        } else if (m_kind == 2) {
            Ui::BarWindow form;
            form.setupUi(dialog.get());
            m_fileName = form.fileName;
            m_bar = form.bar;
            m_abort = form.abort;
        } else {
            throw std::invalid_argument("no such progress window");
        }
        m_abort->installEventFilter(dialog.get());
        // The dialog is the connection's context, so the connection ends when the dialog is
        // destroyed.
        QObject::connect(m_abort, &QPushButton::clicked, dialog.get(), [d = dialog.get()] { d->abort(); });

        // The form's geometry is the template's, in dialog units.
        const DialogBase base = detail::dialogBaseOf(dialog->font());
        // Only direct children are rescaled; widgets nested inside them are not scaled here.
        for (QWidget *child : dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(toPixels(child->geometry(), base));
        // Reads the form's size as dialog units, so this conversion must happen exactly once.
        dialog->setFixedSize(dluToPixelsX(dialog->width(), base), dluToPixelsY(dialog->height(), base));

        // With no owner, the primary screen's top-left corner is the origin, and with no screen
        // either, (0, 0).
        QPoint origin(0, 0);
        if (owner != nullptr)
            origin = owner->mapToGlobal(QPoint(0, 0));
        else if (const QScreen *screen = QGuiApplication::primaryScreen())
            origin = screen->geometry().topLeft();
        QPoint at = origin + QPoint(dluToPixelsX(kWindowPlaceDlu, base), dluToPixelsY(kWindowPlaceDlu, base));
        // A given X or Y replaces that coordinate outright as a screen position, not as an offset
        // from the origin.
        if (settings.windowXGiven)
            at.setX(settings.windowX);
        if (settings.windowYGiven)
            at.setY(settings.windowY);
        dialog->move(at);

        dialog->setWindowTitle(QString::fromLatin1(captionText(settings.receive)));
        // Released only after every step that can throw; from here the QPointer tracks it and the
        // destructor deletes it.
        m_dialog = dialog.release();
        m_dialog->show();
    }

    // Deleting through data() does nothing once the QPointer has gone null.
    ~QtProgressView() override { delete m_dialog.data(); }

    QtProgressView(const QtProgressView &) = delete;
    QtProgressView &operator=(const QtProgressView &) = delete;

    void updateProgress(unsigned current, long total) override
    {
        m_values = applyUpdate(m_values, current, total);
        // A destroyed dialog leaves the child pointers dangling, so nothing below runs without it.
        if (m_dialog.isNull())
            return;
        // Only one of m_counter and m_bar is set, according to the kind chosen in the constructor.
        if (m_counter != nullptr)
            m_counter->setText(QString::fromLatin1(counterText(m_values)));
        if (m_bar != nullptr)
            m_bar->setValues(m_values);
        // A redraw request paints at the next pump, from the kept values.
        if (total < 0)
            m_dialog->update();
    }

    void showFileName(std::string_view name) override
    {
        if (m_dialog.isNull())
            return;
        m_fileName->setText(QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size())));
    }

    void pump() override { QCoreApplication::processEvents(); }

private:
    unsigned m_kind;
    QPointer<ProgressDialog> m_dialog;
    // Children of m_dialog: valid while it is.
    QLabel *m_fileName = nullptr;
    QLabel *m_counter = nullptr;
    BarControl *m_bar = nullptr;
    QPushButton *m_abort = nullptr;
    ProgressValues m_values;
};

// Kind 0: nothing to show, but the caller's events keep moving.
class PumpOnlyView final : public core::ProgressView {
public:
    void updateProgress(unsigned, long) override { }
    void showFileName(std::string_view) override { }
    void pump() override { QCoreApplication::processEvents(); }
};

} // namespace

std::unique_ptr<core::ProgressView> makeQtProgressView(
    const core::TransferSettings &settings, std::atomic<std::uint8_t> &abortCode, QWidget *owner)
{
    // Kind 0 never builds a dialog, so it cannot throw and needs no owner.
    if (settings.windowKind == 0)
        return std::make_unique<PumpOnlyView>();
    return std::make_unique<QtProgressView>(settings, abortCode, owner);
}

} // namespace zumo::progress
