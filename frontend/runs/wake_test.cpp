// The wake test ("TESTNI GUMBEK"): calls "WAKE" on the wake-up line until the
// terminal answers, and shows the answer.
#include "runs.h"

#include "operator_texts.h"

namespace dalvex {
namespace {

const QString kWake = QStringLiteral("WAKE");

} // namespace

QString Runs::wakeTest()
{
    QString answer;
    // Without the line nothing can answer: do not call for 45 minutes.
    if (wakeLine.open()) {
        pauseWithEvents(50, 10);
        wakeLine.write(kWake);
        pauseWithEvents(50, 10);
        for (int i = 0; i < wakeTestRepeats; ++i) {
            wakeLine.write(kWake);
            pauseWithEvents(1, 30);
            answer = wakeLine.readAll();
            if (!answer.isEmpty()) {
                m_host.showPlainBox(operatorText(Text::WakeAnswerTitle, options.language), answer);
                break;
            }
        }
    }
    m_host.beep();
    wakeLine.close();
    return answer;
}

void Runs::callTerminal() { wakeLine.write(kWake); }

} // namespace dalvex
