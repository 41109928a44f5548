// The wake test ("TESTNI GUMBEK"): calls "WAKE" on the wake-up line until the
// terminal answers, and puts the answer into the file-name field.
#include "form_main.h"

#include <QLineEdit>
#include <QPushButton>

namespace dalvex {

void FormMain::CommandExec_Click()
{
    CommandExec->setEnabled(false);
    const QString wake = QStringLiteral("WAKE");
    QString answer;
    // Without the line nothing can answer: do not call for 45 minutes.
    if (wakeLine.open()) {
        pauseWithEvents(50, 10);
        wakeLine.write(wake);
        pauseWithEvents(50, 10);
        for (int i = 0; i < wakeTestRepeats; ++i) {
            wakeLine.write(wake);
            pauseWithEvents(1, 30);
            answer = wakeLine.readAll();
            if (!answer.isEmpty()) {
                showPlainBox(QStringLiteral("Dalvex"), answer);
                break;
            }
        }
    }
    beep();
    wakeLine.close();
    TextFileName->setText(answer);
    CommandExec->setEnabled(true);
}

} // namespace dalvex
