// A one-line label narrower than its text: it shows the start of the text with "…" where the
// rest is cut off, and the whole text as its tool tip, so nothing said is out of reach.
#pragma once

#include <QLabel>
#include <QString>

namespace tracemill {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void SetText(const QString& text);
    // The whole text; QLabel::text() is what is shown.
    const QString& Text() const { return whole_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Elide();

    QString whole_;
};

}  // namespace tracemill
