// Where a dialog opens next to the main window.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tracemill {

// The top-left corner for a dialog whose frame measures `dialog`, beside the main window's
// frame `owner` on the screen's free area `screen`: to its right when that side has room, else
// to its left, top edges level (moved up as far as the screen's bottom asks); `fallback` when
// neither side has room.
QPoint PlaceBeside(const QRect& owner, const QSize& dialog, const QRect& screen, const QPoint& fallback);

}  // namespace tracemill
