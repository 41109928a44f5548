// frmAbout: the program's name, version and picture. It takes the main
// window's place on the screen: the main window is hidden while it is open
// and shown again when it closes. A click on the frame, the picture or the
// two small labels closes it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class frmAbout;
}

namespace dalvex {

class FrmAbout : public QWidget {
    Q_OBJECT

public:
    explicit FrmAbout(QWidget *mainWindow);
    ~FrmAbout() override;

    void place() {} // the window system decides

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::frmAbout> m_ui;
    QPointer<QWidget> m_mainWindow;
};

// The program picture: a handheld terminal beside a PC screen.
QPixmap programPicture();

} // namespace dalvex
