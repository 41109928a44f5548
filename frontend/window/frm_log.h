// frmLOG: the log file "LOG.txt" of the program directory, read once when
// the window opens. Its exit entry and its close control both show the main
// window again.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace Ui {
class frmLOG;
}

namespace dalvex {

class FrmLog : public QMainWindow {
    Q_OBJECT

public:
    FrmLog(QWidget *mainWindow, const QString &programDir, int language);
    ~FrmLog() override;

    // Where the window opens; run once it is shown, when its frame is known.
    void place();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::frmLOG> m_ui;
    QPointer<QWidget> m_mainWindow;
};

} // namespace dalvex
