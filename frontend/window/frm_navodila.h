// frmNAVODILA: the operator's instructions in the language of the moment
// ("navodila.txt" or "upute.txt"), centred on the screen. Only its exit
// entry shows the main window again; the close control just closes it.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace Ui {
class frmNAVODILA;
}

namespace dalvex {

class FrmNavodila : public QMainWindow {
    Q_OBJECT

public:
    // Shows the first instruction file of the language found in `searchDirs`.
    FrmNavodila(QWidget *mainWindow, const QStringList &searchDirs, int language);
    ~FrmNavodila() override;

    // Where the window opens; run once it is shown, when its frame is known.
    void place();

private:
    void exitToMainWindow();

    std::unique_ptr<Ui::frmNAVODILA> m_ui;
    QPointer<QWidget> m_mainWindow;
};

} // namespace dalvex
