#include "app/page_tabs.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace tracemill {
namespace {

// The least room left on either side of a caption, in pixels.
constexpr int kLeastSideRoom = 4;

int CaptionWidth(const QWidget& bar, const QString& caption) {
    return bar.fontMetrics().size(Qt::TextShowMnemonic, caption).width();
}

class PageTabBar : public QTabBar {
public:
    explicit PageTabBar(QWidget* parent = nullptr) : QTabBar(parent) {
        // Captions are never shortened: the tabs shrink only as far as their captions allow
        // (below); scroll arrows come only where even that is too wide.
        setElideMode(Qt::ElideNone);
    }

    // Whether a paint is under way: the room around a caption follows the tab's width only
    // when it is drawn, never when the tab's size is asked for.
    bool Painting() const { return painting_; }

protected:
    QSize minimumTabSizeHint(int index) const override {
        QSize size = tabSizeHint(index);
        size.setWidth(std::min(size.width(), CaptionWidth(*this, tabText(index)) + 2 * kLeastSideRoom));
        return size;
    }

    void paintEvent(QPaintEvent* event) override {
        painting_ = true;
        QTabBar::paintEvent(event);
        painting_ = false;
    }

private:
    bool painting_ = false;
};

// The style's own room around a tab's caption, less where the tab is narrower than it would
// need: the caption is centred in what the tab has.
class PageTabStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int own = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric != PM_TabBarTabHSpace) return own;
        const auto* bar = dynamic_cast<const PageTabBar*>(widget);
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (!bar || !tab || !bar->Painting()) return own;
        const int spare = tab->rect.width() - CaptionWidth(*bar, tab->text);
        return std::clamp(spare, 2 * kLeastSideRoom, std::max(own, 2 * kLeastSideRoom));
    }
};

// The application's style but for the room around the captions. One for every bar, kept by the
// application: a widget must not outlive its style, even while it is destroyed.
QStyle* TabStyle() {
    static QPointer<PageTabStyle> style;
    if (!style) {
        style = new PageTabStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}

class PageControl : public QTabWidget {
public:
    explicit PageControl(QWidget* parent) : QTabWidget(parent) {
        auto* bar = new PageTabBar(this);
        // As the tab widget's own bar is: the page's frame draws the line under the tabs.
        bar->setDrawBase(false);
        bar->setStyle(TabStyle());
        setTabBar(bar);
    }
};

}  // namespace

QTabWidget* NewPageControl(QWidget* parent) { return new PageControl(parent); }

}  // namespace tracemill
