// Shows an NC program on the main window's path page and saves the window as a PNG, for the
// README's pictures of the operations: path_shot SETTINGS.ini PROGRAM.nc PICTURE.png
#include <QApplication>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>

#include "app/main_form.h"
#include "app/memo_edit.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    QApplication app(argc, argv);
    tracemill::SetUpApplication(app, QStringLiteral("tracemill"));
    tracemill::Windows windows;
    if (!tracemill::CreateWindows(windows, argv[1])) return 1;
    tracemill::TMainForm& form = *windows.mainForm;
    form.show();
    QFile program(QString::fromLocal8Bit(argv[2]));
    if (!program.open(QIODevice::ReadOnly)) return 1;
    form.NcMemo->setPlainText(QString::fromUtf8(program.readAll()));
    form.MainPageControl->setCurrentWidget(form.PathTabSheet);
    for (int i = 0; i < 50; ++i) app.processEvents();
    return form.grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
