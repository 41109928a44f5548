// The progress windows of a run inside a QApplication.
//
// The counter window and the bar window (dialogs 101 and 102 of the Windows
// engine's resources) come from the forms in engine/resources, whose geometry is in dialog units and
// is scaled here by the dialog font. The window is a modeless dialog owned
// by the caller's widget, placed (24, 24) dialog units from the owner's
// client origin unless X / Y replace its left / top edge on the screen.
// Abort (control 2) sets the abort code to 90 and leaves the window up;
// closing the window aborts too and lets it go (an application quit closes
// every window first, and must not be refused); Enter and Escape do
// nothing. The view follows the window with a QPointer, so a window taken
// down with its owner during a pump is not touched again.
#pragma once

#include "progress_text.h"
#include "progress_view.h"
#include "settings.h"

#include <QFont>

#include <atomic>
#include <cstdint>
#include <memory>

class QWidget;

namespace zumo::progress {

namespace detail {
// The system default font at 10 point, and its dialog base units.
QFont dialogFont();
DialogBase dialogBaseOf(const QFont &font);
} // namespace detail

// kind 0: no window, pump() processes Qt events. kind 1 or 2: the window,
// shown at once. Throws when the window cannot be made.
std::unique_ptr<core::ProgressView> makeQtProgressView(
    const core::TransferSettings &settings, std::atomic<std::uint8_t> &abortCode, QWidget *owner);

} // namespace zumo::progress
