// The main window's pages. When the window is narrower than the tabs' usual width, the tabs
// give up some of the room around their captions so that all of them stay in sight, instead of
// some hiding behind scroll arrows.
#pragma once

class QTabWidget;
class QWidget;

namespace tracemill {

QTabWidget* NewPageControl(QWidget* parent);

}  // namespace tracemill
