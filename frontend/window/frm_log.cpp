#include "frm_log.h"

#include "operator_texts.h"
#include "ui_frm_log.h"
#include "viewers.h"
#include "window_placement.h"

#include <QCloseEvent>
#include <QDir>

namespace dalvex {

FrmLog::FrmLog(QWidget *mainWindow, const QString &programDir, int language)
    : m_ui(std::make_unique<Ui::frmLOG>())
    , m_mainWindow(mainWindow)
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // The main window alone decides when the program ends.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(operatorText(Text::LogViewerTitle, language));
    m_ui->mnuVEN->setText(operatorText(Text::ViewerExitMenu, language));
    connect(m_ui->mnuVEN, &QAction::triggered, this, &QWidget::close);
    showViewerText(*m_ui->Text1, QDir(programDir).filePath(QStringLiteral("LOG.txt")));
}

FrmLog::~FrmLog() = default;

// Over the main window, where the operator looks, not at a screen edge.
void FrmLog::place() { move(centredOver(*this, m_mainWindow)); }

void FrmLog::closeEvent(QCloseEvent *event)
{
    if (m_mainWindow)
        m_mainWindow->show();
    event->accept();
}

} // namespace dalvex
