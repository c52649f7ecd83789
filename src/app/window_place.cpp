#include "app/window_place.h"

#include <algorithm>

namespace tracemill {
namespace {

// Room between the two frames, so that their edges do not read as one.
constexpr int kGap = 8;

}  // namespace

QPoint PlaceBeside(const QRect& owner, const QSize& dialog, const QRect& screen,
                   const QPoint& fallback) {
    int x = 0;
    if (owner.right() + kGap + dialog.width() <= screen.right())
        x = owner.right() + 1 + kGap;
    else if (owner.left() - kGap - dialog.width() >= screen.left())
        x = owner.left() - kGap - dialog.width();
    else
        return fallback;
    const int lowest = screen.bottom() + 1 - dialog.height();
    const int y = std::max(screen.top(), std::min(owner.top(), lowest));
    return QPoint(x, y);
}

}  // namespace tracemill
