/*
 * Reads the command-line items to choose one of three paths: run a list, cycle or wake-up file
 * unattended and then end; report a wrong number of items; or clear the mask and go on to the
 * window.
 */
#include "runs.h"

#include "command_line.h"
#include "messages.h"

namespace dalvex {

RunOutcome Runs::runCommandLine(const QString &program, const QString &commandLine)
{
    // Item 0 is the program itself.
    state.items = commandItems(program, commandLine);
    QStringList &items = state.items;
    // count is the number of items after the program: "program LIST 3" gives three items and a
    // count of 2.
    const qsizetype count = items.size() - 1;

    if (count > 4) {
        m_messages.IzpisNAPAK(Msg::TooManyItems);
        return m_messages.suppressBoxes ? RunOutcome::GoOn : RunOutcome::EndProgram;
    }
    if (count >= 2) {
        // A negative result is applied as mask 0, the window's own settings.
        const int mask = toWholeNumber(items[2]);
        applyCycleMask(mask >= 0 ? mask : 0);
        state.listMode = true;
        items[1] = items[1].toUpper();
        state.listPath = options.programDir + items[1];
        // Whatever the run says, the program ends after it.
        switch (runKindOf(items[1])) {
        case RunKind::Send: send({}); break;
        case RunKind::Receive: receive({}); break;
        case RunKind::Cycle: DelajKroge(); break;
        case RunKind::WakeUp:
            // The wake-up cycle file is the list name with its last three characters replaced:
            // "ABC.WAK" gives "ABC.KRG".
            state.wakeCyclePath = state.listPath.left(state.listPath.size() - 3) + QStringLiteral("KRG");
            state.wakeUp = true;
            DelajWakeUp();
            break;
        case RunKind::Unknown: m_messages.IzpisNAPAK(Msg::WrongListType); break;
        }
        return RunOutcome::EndProgram;
    }
    if (count == 1) {
        m_messages.IzpisNAPAK(Msg::OneItemOnly);
        return RunOutcome::EndProgram;
    }
    // Without items, mask 0 leaves the window's settings in force.
    applyCycleMask(0);
    return RunOutcome::GoOn;
}

} // namespace dalvex
