#include "program_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The resource lives in a static library: nothing would pull it into a
// program unless it is registered by name (outside any namespace).
static void registerProgramResources() { Q_INIT_RESOURCE(dalvex); }

namespace dalvex {

QIcon programIcon()
{
    static const QIcon icon = [] {
        registerProgramResources();
        QIcon drawn;
        QSvgRenderer renderer(QStringLiteral(":/dalvex/dalvex.svg"));
        if (!renderer.isValid())
            return drawn;
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            painter.end();
            drawn.addPixmap(pixmap);
        }
        return drawn;
    }();
    return icon;
}

} // namespace dalvex
