// frmAbout: the program's name, version and picture, centred over the main
// window, which stays as it is. A click on the frame, the picture or the two
// small labels closes it, and so does Escape.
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

    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::frmAbout> m_ui;
    QPointer<QWidget> m_mainWindow;
};

// The program picture: a handheld terminal beside a PC screen.
QPixmap programPicture();

} // namespace dalvex
