/*
 * Shows the operator's instructions in a window that deletes itself on close. The title and the
 * exit entry are in the given language. showInstructionsText loads the text once, from the given
 * search folders.
 */
#include "frm_navodila.h"

#include "operator_texts.h"
#include "ui_frm_navodila.h"
#include "viewers.h"
#include "window_placement.h"

namespace dalvex {

FrmNavodila::FrmNavodila(QWidget *mainWindow, const QStringList &searchDirs, int language)
    : m_ui(std::make_unique<Ui::frmNAVODILA>())
    , m_mainWindow(mainWindow)
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(operatorText(Text::InstructionsTitle, language));
    m_ui->mnuBezVen->setText(operatorText(Text::ViewerExitMenu, language));
    connect(m_ui->mnuBezVen, &QAction::triggered, this, &FrmNavodila::exitToMainWindow);
    showInstructionsText(*m_ui->Text1, searchDirs, language);
}

FrmNavodila::~FrmNavodila() = default;

void FrmNavodila::place() { move(centredOnScreen(*this)); }

// Only this exit entry shows the main window again. The QPointer turns into null if the main
// window has been destroyed, which makes that step a no-op.
void FrmNavodila::exitToMainWindow()
{
    close();
    if (m_mainWindow)
        m_mainWindow->show();
}

} // namespace dalvex
