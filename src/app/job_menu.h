// The window's jobs: open and save in the file menu, the last few jobs beneath them, and the
// name of the job in the window's title. A job is the lettering, its font and the options
// dialog's values, in the same file the command line reads with --job.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace tracemill {

class TConfigForm;

class JobMenu : public QObject {
    Q_OBJECT
public:
    // What a job takes from the window and gives back to it.
    struct Window {
        QWidget* widget = nullptr;
        TConfigForm* config = nullptr;
        std::function<QString()> text;
        std::function<void(const QString&)> setText;
        std::function<QFont()> font;
        std::function<QColor()> color;
        std::function<void(const QFont&, const QColor&)> setFont;
        // The single-stroke font drawn instead of the font, or empty.
        std::function<QString()> strokeFile;
        std::function<void(const QString&)> setStrokeFile;
    };
    static constexpr int kRecentJobs = 4;

    // The commands go into the menu before `before`.
    JobMenu(QMenu* menu, QAction* before, Window window);

    // Each tells the user why when it fails, and returns false.
    bool Open(const QString& path);
    bool Save(const QString& path);

    QString Name() const { return name_; }  // of the job opened or saved last; empty for none
    std::vector<QString> Recent() const;    // newest first

    QAction* OpenAction = nullptr;
    QAction* SaveAction = nullptr;
    QMenu* RecentMenu = nullptr;

private:
    void OpenClick();
    void SaveClick();
    void Remember(const QString& path);
    void ShowRecent();
    void ShowName(const QString& path);

    Window window_;
    QString name_;
    QString path_;
};

}  // namespace tracemill
