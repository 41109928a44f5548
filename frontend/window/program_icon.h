// The program's icon: resources/dalvex.svg, compiled into the program and
// drawn at the sizes window systems ask for. The main window carries it, its
// dialogs inherit it, and the application icon covers the windows without a
// parent (the viewers, the engine's progress window).
#pragma once

#include <QIcon>

namespace dalvex {

QIcon programIcon();

} // namespace dalvex
