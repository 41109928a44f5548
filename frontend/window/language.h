// Captions of the main window in the operator's language.
//
// SpremembaZASLONA sets the language-dependent captions of the main window
// (found by object name: CmdIZLAZ, FrameCOM, FrameHITROST, mnuNAV,
// LabelAKTIV, CheckIdVnos, CheckIDpreverjanje) and redraws it.
// applyFixedCaptions sets the captions that are the same in both languages.
//
// A caption is the text of a button, label, action or menu, or the title of
// a group box; setCaption and caption work on any of those and ignore other
// objects. Controls that the window lacks are skipped.
#pragma once

#include "operator_texts.h"

#include <QString>
#include <QWidget>

class QObject;

namespace dalvex {

void SpremembaZASLONA(QWidget &formMain, int language);
// Run before start-up fills the version labels: it puts their placeholder
// texts back.
void applyFixedCaptions(QWidget &formMain);

// A text that is the same in both languages (the catalogue keeps it under
// language 0).
inline QString fixedText(Text text) { return operatorText(text, 0); }

void setCaption(QObject *control, const QString &text);
QString caption(const QObject *control); // empty for objects without one

} // namespace dalvex
