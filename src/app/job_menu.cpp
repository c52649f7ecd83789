/*
 * Puts the job commands into a given menu and moves the lettering, font, colour and options
 * between the window and job files. Open reads a file and hands its values to the window's
 * callbacks and the config form; Save collects them the same way and writes them. Both finish with
 * ShowName and Remember, which stores the path in the settings file and refills the submenu. The
 * recent list lives only in that file and is read again whenever it is needed.
 */
#include "app/job_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

#include <cmath>
#include <utility>

#include "app/config_form.h"
#include "app/prompts.h"
#include "app/render.h"
#include "platform/file_read.h"
#include "platform/font_files.h"
#include "platform/hershey_font.h"
#include "platform/messages.h"
#include "settings/job_file.h"
#include "settings/profile_file.h"

namespace tracemill {
namespace {

constexpr char kRecentSection[] = "jobs";
const char* const kFilter = QT_TRANSLATE_NOOP("tracemill::JobMenu", "ｼﾞｮﾌﾞ (*.job)");

std::string RecentKey(int i) { return "Recent" + std::to_string(i + 1); }

}  // namespace

// The menu is the parent of this object and its actions, so it deletes them. Each insertion goes
// directly before `before`, which keeps the entries in the order they are inserted.
JobMenu::JobMenu(QMenu* menu, QAction* before, Window window)
    : QObject(menu), window_(std::move(window)) {
    OpenAction = new QAction(tr("ｼﾞｮﾌﾞを開く...(&O)"), menu);
    SaveAction = new QAction(tr("ｼﾞｮﾌﾞを保存...(&J)"), menu);
    menu->insertAction(before, OpenAction);
    menu->insertAction(before, SaveAction);
    RecentMenu = new QMenu(tr("最近のｼﾞｮﾌﾞ(&R)"), menu);
    menu->insertMenu(before, RecentMenu);
    menu->insertSeparator(before);
    connect(OpenAction, &QAction::triggered, this, [this] { OpenClick(); });
    connect(SaveAction, &QAction::triggered, this, [this] { SaveClick(); });
    ShowRecent();
}

// Empty slots are skipped, so the result has no gaps: with only Recent1 and Recent3 filled it
// holds two paths.
std::vector<QString> JobMenu::Recent() const {
    std::vector<QString> paths;
    if (!window_.config) return paths;
    const ProfileFile file = ProfileFile::Load(window_.config->IniPath());
    for (int i = 0; i < kRecentJobs; ++i) {
        if (const std::optional<std::string> path = file.ReadString(kRecentSection, RecentKey(i));
            path && !path->empty())
            paths.push_back(QString::fromStdString(*path));
    }
    return paths;
}

// Puts the path first, drops its older entry and cuts the list to four: from A B C D, opening C
// gives C A B D, and opening E gives E A B C.
void JobMenu::Remember(const QString& path) {
    if (!window_.config) return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::vector<QString> paths{absolute};
    for (const QString& other : Recent())
        if (other != absolute && paths.size() < static_cast<std::size_t>(kRecentJobs))
            paths.push_back(other);
    std::optional<ProfileFile> file = ProfileFile::TryLoad(window_.config->IniPath());
    // A settings file that cannot be read is not overwritten for a list of names.
    if (!file) return;
    // Every slot is written, the unused ones as empty text that Recent skips, so no old entry
    // stays behind.
    for (int i = 0; i < kRecentJobs; ++i) {
        const auto at = static_cast<std::size_t>(i);
        file->WriteString(kRecentSection, RecentKey(i),
                          at < paths.size() ? paths[at].toStdString() : "");
    }
    file->Save(window_.config->IniPath());
    ShowRecent();
}

void JobMenu::ShowRecent() {
    RecentMenu->clear();
    const std::vector<QString> paths = Recent();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        // The number becomes the entry's access key, as in "&1". The path is substituted last, so
        // a "%1" within it stays as it is.
        QAction* action =
            RecentMenu->addAction(QStringLiteral("&%1 %2").arg(static_cast<int>(i) + 1).arg(path));
        connect(action, &QAction::triggered, this, [this, path] { Open(path); });
    }
    RecentMenu->setEnabled(!paths.empty());
}

void JobMenu::ShowName(const QString& path) {
    path_ = path;
    name_ = QString::fromStdString(JobName(path.toStdString()));
    window_.widget->setWindowTitle(QStringLiteral("Tracemill - ") + name_);
}

void JobMenu::OpenClick() {
    if (const std::optional<QString> path = CurrentPrompts().ChooseOpenFile(window_.widget, tr(kFilter)))
        Open(*path);
}

void JobMenu::SaveClick() {
    const std::optional<QString> chosen =
        CurrentPrompts().ChooseSaveFile(window_.widget, tr(kFilter), path_);
    if (!chosen) return;
    QString path = *chosen;
    // A name without a suffix gets one: "plate" becomes "plate.job", while "plate.txt" is kept.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".job");
    Save(path);
}

// Both refusals, an unreadable file and a declined font, come before the first setter, so a false
// return leaves the window unchanged. Font parts, colour and text that the job lacks keep the
// window's values; a missing stroke font clears the current one.
bool JobMenu::Open(const QString& path) {
    const FileReadResult read = ReadFileCapped(path.toStdString(), kMaxProfileBytes);
    if (read.status != FileReadResult::Status::Ok) {
        CurrentPrompts().Message(window_.widget, ShownMessage(Msg::FileNotReadable, path.toStdString()));
        return false;
    }
    const OpenedJob opened = ReadJob(ProfileFile::FromText(read.bytes));
    QFont font = window_.font();
    if (opened.job.family) {
        FontRequest asked;
        asked.family = *opened.job.family;
        const std::optional<FontMatch> match = MatchFont(asked);
        // The font chooser's fallback only when the user agrees to it.
        if (!(match && match->exact) &&
            !CurrentPrompts().Confirm(
                window_.widget, tr("ﾌｫﾝﾄ"),
                ShownMessage(Msg::JobFontMissing, path.toStdString(), *opened.job.family) +
                    tr("\n代わりのﾌｫﾝﾄで開きますか ?")))
            return false;
        // Even when the user accepts a substitute, the font keeps the family name the job asked
        // for, not the matched one.
        font.setFamily(QString::fromStdString(*opened.job.family));
    }
    if (opened.job.style) font.setStyleName(QString::fromStdString(*opened.job.style));
    // Points win over pixels when a job has both. Pixel sizes must be whole in QFont, so 31.6
    // becomes 32.
    if (opened.job.points)
        font.setPointSizeF(*opened.job.points);
    else if (opened.job.pixelSize)
        font.setPixelSize(static_cast<int>(std::lround(*opened.job.pixelSize)));
    const QColor color = opened.job.color ? ToQColor(*opened.job.color) : window_.color();
    window_.setFont(font, color);
    // A job names a single-stroke font by its file; the window draws no other font file.
    window_.setStrokeFile(opened.job.fontFile && IsHersheyFontFile(*opened.job.fontFile)
                              ? QString::fromStdString(*opened.job.fontFile)
                              : QString());
    if (opened.job.text) window_.setText(QString::fromStdString(*opened.job.text));
    window_.config->ApplySettingChange(opened.settings);
    ShowName(path);
    Remember(path);
    return true;
}

bool JobMenu::Save(const QString& path) {
    Job job;
    job.text = window_.text().toStdString();
    const QFont font = window_.font();
    job.family = font.family().toStdString();
    if (!font.styleName().isEmpty()) job.style = font.styleName().toStdString();
    // QFont gives a pixel size of -1 when its size was set in points, so just one of the two is
    // stored.
    if (font.pixelSize() > 0)
        job.pixelSize = font.pixelSize();
    else
        job.points = font.pointSizeF();
    if (const QString stroke = window_.strokeFile(); !stroke.isEmpty())
        job.fontFile = stroke.toStdString();
    const QColor color = window_.color();
    // Red goes into the lowest byte: red 0x20, green 0x40 and blue 0x90 give 0x904020.
    job.color = static_cast<Color>(color.red() | (color.green() << 8) | (color.blue() << 16));
    ProfileFile file = ProfileFile::FromText(JobFileText(job, *window_.config));
    // On failure the title, the suggested path and the recent list stay as they were.
    if (!file.Save(path.toStdString())) {
        CurrentPrompts().Message(window_.widget, ShownMessage(Msg::FileNotCreated, path.toStdString()));
        return false;
    }
    ShowName(path);
    Remember(path);
    return true;
}

}  // namespace tracemill
