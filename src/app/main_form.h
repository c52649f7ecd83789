// The main window: tool bar with the string field, the four result pages, menus, status bar.
// It reads its controls and the options dialog's live values, calls the core, shows results.
#pragma once

#include <QFont>
#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/path_view.h"
#include "nc/job_figures.h"
#include "trace/glyph_layout.h"

class QAction;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;

class QTimer;

namespace tracemill {

class ElidedLabel;
class LinesEditor;
class MemoEdit;
class MemoLines;
class PaintBox;
class ToolPathView;
class TAboutBox;
class TConfigForm;
class JobMenu;
struct TraceJob;
struct NcJob;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Wired after construction, as at start-up: the options dialog is created after the main
    // window and sizes it.
    void SetConfigForm(TConfigForm* config);
    void SetAboutBox(TAboutBox* about);
    TConfigForm* ConfigForm() const { return config_; }
    // Open and save job in the file menu; made with the options dialog, whose values a job holds.
    JobMenu* Jobs() const { return jobs_; }

    // The outer size rule: width = FontWorkX + 16, height = FontWorkY + 121. On this platform the
    // window is sized so that FontPaintBox measures exactly (width - 16) x (height - 121).
    void SetOuterWidth(int width);
    void SetOuterHeight(int height);
    // The drawing area those give is clamped to a size an image can have (ImageExtent).
    static constexpr int kFrameWidth = 16;
    static constexpr int kFrameHeight = 121;
    // The outer size for a work area of FontWorkX x FontWorkY. The window opens, and the font
    // page's defaults bring it back, at the default work area's size.
    void SizeForWorkArea(int64_t workX, int64_t workY);
    void SizeForDefaultWorkArea();

    // The program stage alone, from the coordinate text on the txt page: 0 for success.
    int MakeNcProgram();

    void ShowSystemError(const QString& text);

    // Handlers.
    void OutputToolButtonClick();
    void MakeNcDataMenuItemClick();
    void FontToolButtonClick();
    void FontSelectMenuItemClick();
    void ExitMenuItemClick();
    void ConfigMenuItemClick();
    void VersionMenuItemClick();
    void MainPageControlChange();
    void FontPaintBoxPaint();
    void OutlinePaintBoxPaint();
    void SaveFontBmpMenuItemClick();
    void SaveOutlineBmpMenuItemClick();
    void SaveTxtMenuItemClick();
    void SaveNcMenuItemClick();
    void SaveDxfMenuItemClick();
    void SaveSvgMenuItemClick();

    // Controls, named as the rest of the program knows them.
    QToolBar* MainToolBar = nullptr;
    QLineEdit* StringEdit = nullptr;
    // With line breaks taken as new lines: opens the string in lines (so does Enter in the field).
    QToolButton* LinesToolButton = nullptr;
    LinesEditor* LinesEditorBox = nullptr;
    QToolButton* FontToolButton = nullptr;
    QToolButton* OutputToolButton = nullptr;
    QToolButton* SendSerialToolButton = nullptr;
    QTabWidget* MainPageControl = nullptr;
    QWidget* FontTabSheet = nullptr;
    QWidget* OutlineTabSheet = nullptr;
    QWidget* TxtTabSheet = nullptr;
    QWidget* NcTabSheet = nullptr;
    QWidget* PathTabSheet = nullptr;  // the program as the machine runs it
    PaintBox* FontPaintBox = nullptr;
    PaintBox* OutlinePaintBox = nullptr;
    MemoEdit* TxtMemo = nullptr;
    MemoEdit* NcMemo = nullptr;
    ToolPathView* PathView = nullptr;
    QStatusBar* MainStatusBar = nullptr;
    ElidedLabel* MainStatusLabel = nullptr;  // the status bar's one text
    QMenu* FileMenu = nullptr;
    QMenu* SaveMenuItem = nullptr;
    QMenu* ConfigMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QAction* FontSelectMenuItem = nullptr;
    QAction* MakeNcDataMenuItem = nullptr;
    QAction* SaveFontBmpMenuItem = nullptr;
    QAction* SaveOutlineBmpMenuItem = nullptr;
    QAction* SaveTxtMenuItem = nullptr;
    QAction* SaveNcMenuItem = nullptr;
    QAction* SaveDxfMenuItem = nullptr;
    QAction* SaveSvgMenuItem = nullptr;
    QAction* ExitMenuItem = nullptr;
    QAction* ConfigMenuItem = nullptr;
    QAction* VersionMenuItem = nullptr;

    // What the window shows and saves: the two images (none before the first font choice or
    // run), the lettering's font and colour.
    const std::optional<QImage>& FontImage() const { return fontImage_; }
    const std::optional<QImage>& OutlineImage() const { return outlineImage_; }
    const QFont& LetteringFont() const { return fontImageFont_; }
    const QColor& LetteringColor() const { return fontImageColor_; }
    // As the font dialog's choice does, without the dialog.
    void UseFont(const QFont& font, const QColor& color, const QString& strokeFile = {});

    // A make-data run that lasts longer than this shows its progress box.
    int ProgressBoxDelayMs = 500;

    QString StatusText() const;
    // The remembered path of the save dialog, as last chosen (without an added extension).
    const QString& SavePath() const { return savePath_; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TConfigForm& Config() const;
    void BuildMenus();
    void BuildToolBar();
    void BuildPages();
    void ApplyAreaSize();
    void RelayoutNow();
    void SetStatusText(const QString& text);
    // The string field as the lines setting wants it: the lines button, line breaks kept.
    void FollowLinesSetting();
    // The string in the lines editor, a line break put in at the field's cursor if asked.
    void EditLines(bool breakAtCursor);
    void EnsureImages();
    // The font image stage, keeping the layout it drew for the trace of the same run.
    int MakeFontImage(std::shared_ptr<const GlyphLayout>& layout);
    LayoutOptions LetteringLayout() const;
    // The font whose outlines the stages take: the chosen one, at the height's size when a
    // height of the lettering is set.
    FontRequest GlyphRequest() const;
    // That font's glyphs, or the single-stroke font's when one is chosen; nullptr with *error.
    std::unique_ptr<GlyphSource> OpenGlyphs(std::string* error) const;
    int PrepareTrace(TraceJob& job);
    int ApplyTrace(TraceJob& job);
    void PrepareNc(NcJob& job) const;
    int ApplyNc(NcJob& job);
    // The path page's drawing brought up to date with the nc page; gives its job figures.
    const std::string& PathStatus();
    // The work area as the NC generator takes it; the drawing area's size while the options
    // dialog holds no readable number.
    std::pair<int32_t, int32_t> WorkArea() const;
    // After a failed program stage: no program on the page, no largest coordinates.
    void DropProgram();
    // Moves the options dialog beside the window before it opens over the tool bar.
    void PlaceOptionsDialog();
    // The save commands differ only in what they need, offer and write.
    template <class Write>
    void SaveCommand(bool haveData, const QString& filter, const char* extension, Write write);

    // State shared by the stages.
    std::optional<QImage> fontImage_;
    std::optional<QImage> outlineImage_;
    QFont fontImageFont_;    // the font on the font image's drawing surface
    QColor fontImageColor_;  // that font's colour
    QString strokeFile_;     // a single-stroke font drawn and cut instead of it, or empty
    double maxX_ = 0.0;      // the program's largest coordinates
    double maxY_ = 0.0;

    TAboutBox* about_ = nullptr;
    QAction* sendSerialAction_ = nullptr;
    QAction* linesAction_ = nullptr;
    bool keepLineBreaks_ = false;  // the lines setting, as the field follows it
    int areaWidth_ = 0;
    int areaHeight_ = 0;
    bool shownBefore_ = false;
    bool optionsPlaced_ = false;  // the options dialog has been opened beside the window
    bool running_ = false;        // a make-data run is under way

    TConfigForm* config_ = nullptr;
    JobMenu* jobs_ = nullptr;
    QString savePath_;  // the save dialog's remembered path
    // A program's figures with its drawing, both made on a worker.
    struct ReadPath {
        JobReport report;
        PathDrawing drawing;
    };
    // The path page reads the program beside the window: as soon as a run has made it, and a
    // moment after the user last edited it, so that showing the page seldom waits, and never
    // for long.
    struct PathReading {
        uint64_t generation = 0;  // of the nc page's text it reads
        std::pair<int32_t, int32_t> area;
        std::optional<int32_t> rapidRate;
        std::future<ReadPath> report;
        // Set when a new run begins before the drawing is done: the run needs the processor.
        std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    };
    void StartPathReading();
    // The path as the program was written (NcOptions::keepMoves), in place of reading it.
    void TakeWrittenPath(WrittenProgramFigures written);
    void PollPathReading();
    // Stops a drawing still under way; the page reads the program again if it is shown.
    void StopPathReading();
    void BeginPathReading(PathReading reading);
    void SetAsideReading();
    void ShowPathReport(ReadPath read, const PathReading& reading);
    uint64_t ncGeneration_ = 0;  // counts the nc page's changes
    std::optional<PathReading> reading_;
    std::vector<std::future<ReadPath>> staleReadings_;
    QTimer* readingPoll_ = nullptr;  // while a reading is under way
    QTimer* editedPause_ = nullptr;  // from the last edit of the nc page to its reading
    // The lettering's font opened and its glyphs loaded beside the window, a moment after the
    // window appears and after each change of the text or the font: the first run of a session
    // then finds them ready in the pool of kept sources, as every later run does.
    void WarmUpFont();
    QTimer* warmUpPause_ = nullptr;
    std::future<void> warmUp_;
    uint64_t shownGeneration_ = ~uint64_t{0};
    std::pair<int32_t, int32_t> shownArea_{-1, -1};
    std::optional<int32_t> shownRapidRate_;
    std::string pathStatus_;
    // The tool's radius of the program made last by an operation other than the outline, for the
    // path page's work-area check by the swept width, and its figures; 0 and "" for the outline.
    double toolRadius_ = 0.0;
    std::string operationFigures_;
    // The largest chord deviation of the last trace made in tolerance mode, for the txt page.
    std::optional<double> toleranceReached_;
};

}  // namespace tracemill
