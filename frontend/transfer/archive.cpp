// Placeholder until archiving lands.
#include "form_main.h"

namespace dalvex {
void FormMain::ArhivaIN(const QString &, const QString &, const QString &) {}
void FormMain::Ziponja(const QString &, const QString &, const QString &, const QString &) {}
} // namespace dalvex
