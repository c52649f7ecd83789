// The program's pictures, drawn in code so that no image file has to travel with it.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tracemill {

QIcon FontSelectIcon();                       // tool button: font selection
QIcon MakeDataIcon();                         // tool button: make data
QIcon SendSerialIcon();                       // tool button kept hidden
QIcon LinesIcon();                            // tool button: the string in lines
QPixmap EmblemPixmap(int width, int height);  // the About box picture
QIcon ApplicationIcon();

}  // namespace tracemill
