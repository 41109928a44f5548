// The input box of the transfer runs (identity entry).
//
// Interactive: a modal dialog with the prompt and the title; Cancel counts
// as an empty answer. With DALVEX_BATCH=1 no dialog opens: the answer is the
// next line of standard input without its line end (CR LF or LF), and the
// end of input is an empty answer, so a script can answer the prompts.
#pragma once

#include <QString>

class QWidget;

namespace dalvex {

QString inputBox(QWidget *parent, const QString &prompt, const QString &title);

// One line of standard input, read unbuffered so that nothing beyond the
// line is taken from the descriptor; the empty text at the end of input.
QString readStandardInputLine();

} // namespace dalvex
