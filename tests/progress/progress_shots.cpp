// Pictures of the two progress windows for the documentation:
//   progress_shots DIR   writes DIR/progress-counter.png and DIR/progress-bar.png
// Run it on a real X server (scripts/screenshots.sh uses xvfb-run).
#include "progress_window.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    // QApplication takes the Qt options it knows out of argc and argv, so it is built first and
    // the count checked after it sees only DIR.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: progress_shots DIR\n");
        return 2;
    }
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    std::atomic<std::uint8_t> abortCode{0};
    struct Shot {
        unsigned kind;
        const char *file;
    };
    // Kind 1 is the counter window and kind 2 the bar window, as the file names say; each view is
    // destroyed at the end of its pass, so only one window is up when grabbed.
    for (const Shot shot : {Shot{1, "progress-counter.png"}, Shot{2, "progress-bar.png"}}) {
        zumo::core::TransferSettings settings;
        settings.windowKind = shot.kind;
        int result = 0;
        auto view = zumo::progress::createProgressView(settings, abortCode, nullptr, result);
        if (!view)
            return 1;
        view->showFileName("STOCK.TXT");
        view->updateProgress(12, 30);
        // Twenty pumps let the queued show, layout and paint events run before the grab.
        for (int i = 0; i < 20; ++i)
            view->pump();
        // The active window is only the fallback: the last visible top-level widget is taken
        // instead, since a fresh window need not be active.
        QWidget *window = QApplication::activeWindow();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                window = w;
        if (window == nullptr || !window->grab().save(QDir(QString::fromLocal8Bit(argv[1])).filePath(shot.file)))
            return 1;
    }
    return 0;
}
