// The wake test ("TESTNI GUMBEK"): calls "WAKE" on the wake-up line until the
// terminal answers, and shows the answer. It is bounded (wakeTestSeconds,
// and wakeTestRepeats calls), can be cancelled from the window, always
// closes the line, and says how it ended: the answer, no answer in time, no
// line (with the device and why), or cancelled.
#include "runs.h"

#include "operator_texts.h"
#include "run_pause.h"

#include <QDeadlineTimer>

namespace dalvex {
namespace {

const QString kWake = QStringLiteral("WAKE");

Text reasonText(WakeLine::OpenFailure failure)
{
    switch (failure) {
    case WakeLine::OpenFailure::Missing: return Text::PortMissing;
    case WakeLine::OpenFailure::NoPermission: return Text::PortNoPermission;
    case WakeLine::OpenFailure::InUse: return Text::PortInUse;
    case WakeLine::OpenFailure::None:
    case WakeLine::OpenFailure::Other: break;
    }
    return Text::PortOtherFailure;
}

} // namespace

QString Runs::wakeTest()
{
    const int language = options.language;
    const QString title = operatorText(Text::WakeAnswerTitle, language);
    const QString device = WakeLine::deviceName();
    m_wakeTestCancelled = false;
    m_wakeTestRunning = true;
    QString answer;
    QString outcome;
    if (!wakeLine.open()) {
        // Without the line nothing can answer: say why, do not call.
        outcome = operatorText(Text::PortNotOpened, language)
                      .arg(QStringLiteral("1"), device, operatorText(reasonText(wakeLine.openFailure()), language));
    } else {
        const QDeadlineTimer deadline(static_cast<qint64>(wakeTestSeconds) * 1000);
        const auto goOn = [&] { return !m_wakeTestCancelled && !deadline.hasExpired(); };
        pauseWithEvents(m_host, 50, 10);
        if (goOn())
            wakeLine.write(kWake);
        pauseWithEvents(m_host, 50, 10);
        for (int i = 0; i < wakeTestRepeats && goOn(); ++i) {
            wakeLine.write(kWake);
            pauseWithEvents(m_host, 1, 30);
            answer = wakeLine.readAll();
            if (!answer.isEmpty())
                break;
        }
        if (!answer.isEmpty())
            outcome = operatorText(Text::WakeAnswer, language).arg(answer);
        else if (m_wakeTestCancelled)
            outcome = operatorText(Text::WakeCancelled, language);
        else
            outcome = operatorText(Text::WakeNoAnswer, language).arg(device).arg(wakeTestSeconds);
    }
    wakeLine.close();
    m_wakeTestRunning = false;
    m_host.beep();
    if (m_wakeTestCancelled)
        m_host.appendTextLog(outcome + u'\n');
    else
        m_host.showPlainBox(title, outcome);
    return answer;
}

void Runs::cancelWakeTest() { m_wakeTestCancelled = true; }

void Runs::callTerminal() { wakeLine.write(kWake); }

} // namespace dalvex
