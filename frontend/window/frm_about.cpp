/*
 * Draws the program picture with QPainter and builds the about window around it. The constructor
 * puts in the picture and the version and subtitle texts, then makes the window the event filter
 * of the frame, the picture and both labels, so that a mouse release on any of them closes it.
 * Escape closes it too. The window deletes itself on close and never ends the application, and
 * place() centres it over the main window.
 */
#include "frm_about.h"

#include "language.h"
#include "operator_texts.h"
#include "window_placement.h"

#include <zumo/version.h>

#include "ui_frm_about.h"

#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace dalvex {

QPixmap programPicture()
{
    // A new pixmap's content is undefined, so it is filled transparent before drawing. Every shape
    // below stays inside the 96 by 96 area.
    QPixmap picture(96, 96);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // PC screen on the left.
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    painter.setBrush(QColor(200, 200, 205));
    painter.drawRoundedRect(QRectF(4, 14, 44, 34), 3, 3);
    painter.setBrush(QColor(40, 90, 160));
    painter.drawRect(QRectF(9, 19, 34, 24));
    painter.setBrush(QColor(200, 200, 205));
    painter.drawRect(QRectF(20, 48, 12, 6));
    painter.drawRoundedRect(QRectF(12, 54, 28, 5), 2, 2);

    // Handheld terminal on the right: body, display, keypad.
    painter.setBrush(QColor(230, 180, 40));
    painter.drawRoundedRect(QRectF(60, 8, 30, 80), 6, 6);
    painter.setBrush(QColor(170, 210, 160));
    painter.drawRect(QRectF(65, 16, 20, 22));
    // The keypad is 4 rows by 3 columns of 5-pixel dots with no outline, spaced 7 across and 9
    // down. They span x 66 to 85 and y 46 to 78, inside the body at x 60 to 90.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 60));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            painter.drawEllipse(QRectF(66 + column * 7, 46 + row * 9, 5, 5));

    // The transfer between them, both ways.
    painter.setPen(QPen(QColor(200, 30, 30), 2));
    painter.drawLine(QPointF(18, 72), QPointF(52, 72));
    painter.drawLine(QPointF(18, 82), QPointF(52, 82));
    painter.setBrush(QColor(200, 30, 30));
    // Both arrowheads go into one path so one fill draws them. The right head's tip is at x 56,
    // past the upper line's end at 52. The left head's tip is at x 14, before the lower line's
    // start at 18.
    QPainterPath heads;
    heads.addPolygon(QPolygonF({QPointF(56, 72), QPointF(50, 68), QPointF(50, 76)}));
    heads.addPolygon(QPolygonF({QPointF(14, 82), QPointF(20, 78), QPointF(20, 86)}));
    painter.drawPath(heads);
    return picture;
}

FrmAbout::FrmAbout(QWidget *mainWindow)
    : m_ui(std::make_unique<Ui::frmAbout>())
    , m_mainWindow(mainWindow)
{
    m_ui->setupUi(this);
    // Deleted once closed. Because WA_QuitOnClose is off, closing it never quits the application,
    // even when it is the last window shown.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    m_ui->Picture1->setPixmap(programPicture());
    m_ui->Label3->setText(fixedText(Text::AboutVersionLabel) + QStringLiteral(ZUMO_VERSION));
    m_ui->Label4->setText(fixedText(Text::AboutSubtitle));
    // Only these four widgets are watched, and each must exist in the generated form before the
    // filter is installed.
    for (QWidget *clickable : {static_cast<QWidget *>(m_ui->Frame1), static_cast<QWidget *>(m_ui->Picture1),
             static_cast<QWidget *>(m_ui->Label3), static_cast<QWidget *>(m_ui->Label4)})
        clickable->installEventFilter(this);
}

void FrmAbout::place() { move(centredOver(*this, m_mainWindow)); }

FrmAbout::~FrmAbout() = default;

bool FrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // A release of any mouse button on a watched widget closes the window and is consumed. Every
    // other event goes on to the base handling.
    if (event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmAbout::keyPressEvent(QKeyEvent *event)
{
    // Other keys go to the base handler, so the default key handling still applies.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace dalvex
