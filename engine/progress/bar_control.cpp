#include "bar_control.h"
#include "progress_text.h"

#include <QPaintEngine>
#include <QPainter>

namespace zumo::progress {

BarControl::BarControl(QWidget *parent)
    : QWidget(parent)
{
    // Every pixel is painted below; nothing of the parent shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BarControl::setValues(ProgressValues values)
{
    if (values == m_values)
        return;
    // One record of many seldom moves the bar by a pixel or the percentage
    // by a tenth: paint only when what is drawn changes.
    const Percent was = percentOf(m_values);
    const Percent now = percentOf(values);
    const bool drawnChanges = filledWidth(width(), values) != filledWidth(width(), m_values) ||
        was.whole != now.whole || was.tenths != now.tenths;
    m_values = values;
    if (drawnChanges)
        update();
}

void BarControl::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    const int filled = filledWidth(w, m_values);
    const QString text = QString::fromLatin1(percentText(m_values));

    QPainter painter(this);
    painter.fillRect(0, 0, w, h, kBarWhite);
    painter.fillRect(0, 0, filled, h, kBarPaleYellow);
    painter.setPen(kBarTextBlue);
    const QPoint textAt(w * 4 / 10, 1 + painter.fontMetrics().ascent());
    painter.drawText(textAt, text);
    if (filled <= 0)
        return;
    if (painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(0, 0, filled, h, Qt::black);
        return;
    }
    // A device without raster operations gets the same two colours drawn.
    painter.setClipRect(0, 0, filled, h);
    painter.fillRect(0, 0, filled, h, kBarTextBlue);
    painter.setPen(kBarPaleYellow);
    painter.drawText(textAt, text);
}

} // namespace zumo::progress
