// A plain drawing area: paints nothing itself, hands every paint event to its owner's handler.
// Outside a paint event there is nothing to draw on, so owners ask for a repaint instead.
#pragma once

#include <QWidget>
#include <functional>

class QPainter;

namespace tracemill {

class PaintBox : public QWidget {
    Q_OBJECT
public:
    explicit PaintBox(QWidget* parent = nullptr);

    std::function<void()> onPaint;

    // The painter of the paint event under way, or nullptr outside one.
    QPainter* Canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainter* canvas_ = nullptr;
};

}  // namespace tracemill
