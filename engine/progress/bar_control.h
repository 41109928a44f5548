// Control 1003 of the bar window: the white rectangle that shows the bar.
//
// Keeps the last progress values and draws them on every paint: white, the
// done part pale yellow, the percentage in dark blue at 4/10 of the width,
// then the done part inverted, so it turns dark blue and the text on it pale
// yellow and the percentage stays readable on both sides of the edge.
#pragma once

#include "progress_text.h"

#include <QColor>
#include <QWidget>

namespace zumo::progress {

inline const QColor kBarWhite{255, 255, 255};
inline const QColor kBarPaleYellow{255, 255, 127};
inline const QColor kBarTextBlue{0, 0, 128};

class BarControl : public QWidget {
public:
    explicit BarControl(QWidget *parent = nullptr);

    void setValues(ProgressValues values);
    ProgressValues values() const { return m_values; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProgressValues m_values;
};

} // namespace zumo::progress
