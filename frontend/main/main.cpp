// Dalvex: the operator's program. The window's start-up does all the work;
// an unattended run (command-line items) ends the process from inside it.
#include "form_main.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    dalvex::FormMain window;
    // Items are separated by blanks and never quoted: the arguments are joined
    // back into the one command-line text the program reads.
    window.commandLine = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    window.Form_Load();
    return app.exec();
}
