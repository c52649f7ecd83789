#include "app/main_form.h"

#include <QAction>
#include <QCheckBox>
#include <QBuffer>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "app/about_box.h"
#include "app/background_run.h"
#include "app/elided_label.h"
#include "app/exception_box.h"
#include "app/icons.h"
#include "app/lines_editor.h"
#include "app/memo_edit.h"
#include "app/memo_lines.h"
#include "app/memo_text.h"
#include "app/paint_box.h"
#include "app/path_view.h"
#include "app/prompts.h"
#include "app/page_status.h"
#include "app/page_tabs.h"
#include "app/render.h"
#include "app/stage_jobs.h"
#include "app/window_place.h"
#include "nc/job_figures.h"
#include "nc/nc_program.h"
#include "ops/operation_program.h"
#include "output/contour_files.h"
#include "output/save_file.h"
#include "platform/font_files.h"
#include "platform/large_buffer.h"
#include "trace/lettering_text.h"
#include "trace/tracer.h"
#include "platform/numtext.h"
#include "app/config_form.h"
#include "app/job_menu.h"
#include "settings/stage_inputs.h"

namespace tracemill {
namespace {

// The path page's reading of the program: how often a reading under way is looked at, how long
// after the last edit of the program it starts, and how long showing the page waits for it
// before it says that it is reading.
constexpr int kPathReadingPollMs = 20;
constexpr int kPathEditPauseMs = 400;
constexpr int kPathReadingWaitMs = 40;
// From the window's appearance, or the last change of the text or the font, to the warm-up.
constexpr int kWarmUpPauseMs = 250;

const char* const kStartText =
    QT_TRANSLATE_NOOP("tracemill::TMainForm", "手順: ﾌｫﾝﾄ選択 -> 加工文字列指定 -> ﾃﾞｰﾀ作成");

QWidget* PageWithOnly(QWidget* child) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child, 0, Qt::AlignLeft | Qt::AlignTop);
    return page;
}

// A line break or tab pasted into the string field becomes the blank it stands for, in the field
// itself: what the user sees there is what is drawn and cut.
class LetteringValidator : public QValidator {
public:
    // keepLineBreaks: whether line breaks stay (lettering in lines) rather than become blanks.
    LetteringValidator(const bool& keepLineBreaks, QObject* parent)
        : QValidator(parent), keepLineBreaks_(keepLineBreaks) {}
    State validate(QString& input, int& pos) const override {
        const std::optional<std::string> whole =
            NormaliseLettering(input.toStdString(), nullptr, keepLineBreaks_);
        if (!whole) return Acceptable;
        const QString normalised = QString::fromStdString(*whole);
        if (normalised == input) return Acceptable;
        const std::optional<std::string> before =
            NormaliseLettering(input.left(pos).toStdString(), nullptr, keepLineBreaks_);
        pos = before ? std::min<int>(QString::fromStdString(*before).size(), normalised.size())
                     : static_cast<int>(normalised.size());
        input = normalised;
        return Acceptable;
    }

private:
    const bool& keepLineBreaks_;
};

MemoEdit* NewMemo() {
    auto* memo = new MemoEdit;
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return memo;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tracemill"));
    setWindowIcon(ApplicationIcon());
    BuildMenus();
    BuildToolBar();
    BuildPages();

    MainStatusBar = new QStatusBar(this);
    MainStatusBar->setSizeGripEnabled(false);
    // A long summary is shortened rather than widening the window past the drawing area's size;
    // the whole of it is the label's tool tip then.
    MainStatusLabel = new ElidedLabel(MainStatusBar);
    MainStatusBar->addWidget(MainStatusLabel, 1);
    setStatusBar(MainStatusBar);

    // The window is exactly as large as its contents, and its contents are sized by the
    // drawing area: the user cannot drag it larger or smaller, and maximising cannot grow it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(197, 104);
    SizeForDefaultWorkArea();

    fontImageFont_ = font();
    fontImageColor_ = palette().color(QPalette::WindowText);

    MainPageControl->setCurrentWidget(FontTabSheet);
    // Connected only now: the program's own choice of the first page is no page change.
    connect(MainPageControl, &QTabWidget::currentChanged, this,
            [this] { Guarded([this] { MainPageControlChange(); }); });
    FontPaintBoxPaint();
    OutlinePaintBoxPaint();
    SetStatusText(tr(kStartText));
    StringEdit->setFocus();
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildMenus() {
    auto command = [this](QMenu* menu, const QString& caption, void (TMainForm::*handler)()) {
        QAction* action = menu->addAction(caption);
        connect(action, &QAction::triggered, this,
                [this, handler] { Guarded([=, this] { (this->*handler)(); }); });
        return action;
    };
    FileMenu = menuBar()->addMenu(tr("ﾌｧｲﾙ(&F)"));
    FontSelectMenuItem = command(FileMenu, tr("ﾌｫﾝﾄ選択...(&F)"), &TMainForm::FontSelectMenuItemClick);
    MakeNcDataMenuItem = command(FileMenu, tr("ﾃﾞｰﾀ作成(&M)"), &TMainForm::MakeNcDataMenuItemClick);
    FileMenu->addSeparator();
    SaveMenuItem = FileMenu->addMenu(tr("ﾃﾞｰﾀ保存(&S)"));
    SaveFontBmpMenuItem =
        command(SaveMenuItem, tr("ﾌｫﾝﾄ画像(&F)"), &TMainForm::SaveFontBmpMenuItemClick);
    SaveOutlineBmpMenuItem =
        command(SaveMenuItem, tr("ｱｳﾄﾗｲﾝ画像(&O)"), &TMainForm::SaveOutlineBmpMenuItemClick);
    SaveTxtMenuItem = command(SaveMenuItem, tr("Jw座標ﾃｷｽﾄ(&T)"), &TMainForm::SaveTxtMenuItemClick);
    SaveNcMenuItem = command(SaveMenuItem, tr("NC加工ﾌﾟﾛｸﾞﾗﾑ(&N)"), &TMainForm::SaveNcMenuItemClick);
    SaveDxfMenuItem = command(SaveMenuItem, tr("DXF(&D)"), &TMainForm::SaveDxfMenuItemClick);
    SaveSvgMenuItem = command(SaveMenuItem, tr("SVG(&V)"), &TMainForm::SaveSvgMenuItemClick);
    FileMenu->addSeparator();
    ExitMenuItem = command(FileMenu, tr("終了(&E)"), &TMainForm::ExitMenuItemClick);
    ConfigMenu = menuBar()->addMenu(tr("設定(&C)"));
    ConfigMenuItem = command(ConfigMenu, tr("ｵﾌﾟｼｮﾝ...(&O)"), &TMainForm::ConfigMenuItemClick);
    HelpMenu = menuBar()->addMenu(tr("ﾍﾙﾌﾟ(&H)"));
    VersionMenuItem = command(HelpMenu, tr("ﾊﾞｰｼﾞｮﾝ...(&V)"), &TMainForm::VersionMenuItemClick);
}

void TMainForm::BuildToolBar() {
    MainToolBar = new QToolBar(this);
    MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    MainToolBar->setMovable(false);
    MainToolBar->setFloatable(false);
    MainToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    MainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    MainToolBar->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, MainToolBar);

    StringEdit = new QLineEdit(MainToolBar);
    StringEdit->setFixedSize(121, 22);
    StringEdit->setMaxLength(std::numeric_limits<int>::max());
    StringEdit->setValidator(new LetteringValidator(keepLineBreaks_, StringEdit));
    // Japanese is typed through the input method; keep it enabled for this field.
    StringEdit->setAttribute(Qt::WA_InputMethodEnabled, true);
    MainToolBar->addWidget(StringEdit);
    // The field shows one line (a line break as a blank): lettering in lines is typed and seen
    // in the lines editor, which Enter in the field or this button opens.
    LinesToolButton = new QToolButton(MainToolBar);
    LinesToolButton->setIcon(LinesIcon());
    LinesToolButton->setToolTip(tr("文字列を複数行で編集 (Enter)"));
    LinesToolButton->setAutoRaise(true);
    LinesToolButton->setFocusPolicy(Qt::NoFocus);
    linesAction_ = MainToolBar->addWidget(LinesToolButton);
    linesAction_->setVisible(false);
    LinesEditorBox = new LinesEditor(this);
    connect(LinesToolButton, &QToolButton::clicked, this,
            [this] { Guarded([this] { EditLines(false); }); });
    connect(StringEdit, &QLineEdit::returnPressed, this, [this] {
        Guarded([this] {
            if (keepLineBreaks_) EditLines(true);
        });
    });
    connect(LinesEditorBox, &QDialog::accepted, this, [this] {
        Guarded([this] {
            const std::string typed = LinesEditorBox->Text().toStdString();
            const std::optional<std::string> lines = NormaliseLettering(typed, nullptr, true);
            StringEdit->setText(QString::fromStdString(lines.value_or(typed)));
        });
    });
    warmUpPause_ = new QTimer(this);
    warmUpPause_->setSingleShot(true);
    warmUpPause_->setInterval(kWarmUpPauseMs);
    connect(warmUpPause_, &QTimer::timeout, this, [this] { Guarded([this] { WarmUpFont(); }); });
    // The lines, which the field cannot show, in its tool tip.
    connect(StringEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        StringEdit->setToolTip(keepLineBreaks_ && text.contains(QLatin1Char('\n')) ? text : QString());
        warmUpPause_->start();
    });
    MainToolBar->addSeparator();

    auto button = [this](const QIcon& icon, const QString& hint) {
        auto* b = new QToolButton(MainToolBar);
        b->setIcon(icon);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    FontToolButton = button(FontSelectIcon(), tr("ﾌｫﾝﾄ選択"));
    connect(FontToolButton, &QToolButton::clicked, this,
            [this] { Guarded([this] { FontToolButtonClick(); }); });
    MainToolBar->addWidget(FontToolButton);
    MainToolBar->addSeparator();

    OutputToolButton = button(MakeDataIcon(), tr("ﾃﾞｰﾀ作成"));
    connect(OutputToolButton, &QToolButton::clicked, this,
            [this] { Guarded([this] { OutputToolButtonClick(); }); });
    MainToolBar->addWidget(OutputToolButton);
    MainToolBar->addSeparator();

    SendSerialToolButton = button(SendSerialIcon(), QString());
    sendSerialAction_ = MainToolBar->addWidget(SendSerialToolButton);
    sendSerialAction_->setVisible(false);
}

void TMainForm::BuildPages() {
    MainPageControl = NewPageControl(this);
    MainPageControl->setFocusPolicy(Qt::TabFocus);

    FontPaintBox = new PaintBox;
    FontPaintBox->onPaint = [this] { FontPaintBoxPaint(); };
    FontTabSheet = PageWithOnly(FontPaintBox);
    MainPageControl->addTab(FontTabSheet, QStringLiteral("font"));

    OutlinePaintBox = new PaintBox;
    OutlinePaintBox->onPaint = [this] { OutlinePaintBoxPaint(); };
    OutlineTabSheet = PageWithOnly(OutlinePaintBox);
    MainPageControl->addTab(OutlineTabSheet, QStringLiteral("outline"));

    TxtMemo = NewMemo();
    TxtTabSheet = PageWithOnly(TxtMemo);
    TxtTabSheet->layout()->setAlignment(TxtMemo, Qt::Alignment());
    TxtTabSheet->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    MainPageControl->addTab(TxtTabSheet, QStringLiteral("txt"));

    NcMemo = NewMemo();
    NcTabSheet = PageWithOnly(NcMemo);
    NcTabSheet->layout()->setAlignment(NcMemo, Qt::Alignment());
    NcTabSheet->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    MainPageControl->addTab(NcTabSheet, QStringLiteral("nc"));

    readingPoll_ = new QTimer(this);
    readingPoll_->setInterval(kPathReadingPollMs);
    connect(readingPoll_, &QTimer::timeout, this, [this] { Guarded([this] { PollPathReading(); }); });
    editedPause_ = new QTimer(this);
    editedPause_->setSingleShot(true);
    editedPause_->setInterval(kPathEditPauseMs);
    connect(editedPause_, &QTimer::timeout, this, [this] { Guarded([this] { StartPathReading(); }); });
    connect(NcMemo, &MemoEdit::textChanged, this, [this] {
        ++ncGeneration_;
        editedPause_->start();
    });
    PathView = new ToolPathView;
    PathView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    PathTabSheet = PageWithOnly(PathView);
    PathTabSheet->layout()->setAlignment(PathView, Qt::Alignment());
    PathTabSheet->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    MainPageControl->addTab(PathTabSheet, QStringLiteral("path"));

    setCentralWidget(MainPageControl);
}

void TMainForm::SetConfigForm(TConfigForm* config) {
    config_ = config;
    if (jobs_ || !config_) return;
    JobMenu::Window window;
    window.widget = this;
    window.config = config_;
    window.text = [this] { return StringEdit->text(); };
    window.setText = [this](const QString& text) { StringEdit->setText(text); };
    window.font = [this] { return fontImageFont_; };
    window.color = [this] { return fontImageColor_; };
    window.setFont = [this](const QFont& font, const QColor& color) {
        EnsureImages();
        fontImageFont_ = font;
        fontImageColor_ = color;
    };
    window.strokeFile = [this] { return strokeFile_; };
    window.setStrokeFile = [this](const QString& file) { strokeFile_ = file; };
    jobs_ = new JobMenu(FileMenu, FontSelectMenuItem, std::move(window));
    if (auto* lines = qobject_cast<QCheckBox*>(config_->ControlOf(SettingOf(&Settings::TxtLines))))
        connect(lines, &QCheckBox::toggled, this, [this] { FollowLinesSetting(); });
    FollowLinesSetting();
}

void TMainForm::FollowLinesSetting() {
    keepLineBreaks_ = config_ && config_->Checked(SettingOf(&Settings::TxtLines));
    linesAction_->setVisible(keepLineBreaks_);
    const QString text = StringEdit->text();
    StringEdit->setToolTip(keepLineBreaks_ && text.contains(QLatin1Char('\n')) ? text : QString());
}

void TMainForm::EditLines(bool breakAtCursor) {
    QString text = StringEdit->text();
    int cursor = StringEdit->cursorPosition();
    if (breakAtCursor) {
        if (StringEdit->hasSelectedText()) {
            cursor = StringEdit->selectionStart();
            text.remove(cursor, StringEdit->selectedText().size());
        }
        text.insert(cursor++, QLatin1Char('\n'));
    }
    LinesEditorBox->Open(text, cursor);
}

TConfigForm& TMainForm::Config() const {
    // The stages read the options dialog's controls; without it there are no settings at all.
    if (!config_) throw std::logic_error("options dialog not created");
    return *config_;
}
void TMainForm::SetAboutBox(TAboutBox* about) { about_ = about; }

void TMainForm::SetOuterWidth(int width) {
    areaWidth_ = ImageExtent(static_cast<int64_t>(width) - kFrameWidth);
    ApplyAreaSize();
}

void TMainForm::SetOuterHeight(int height) {
    areaHeight_ = ImageExtent(static_cast<int64_t>(height) - kFrameHeight);
    ApplyAreaSize();
}

void TMainForm::SizeForWorkArea(int64_t workX, int64_t workY) {
    // Outer size less the frame: the work area itself, clamped only by the image size.
    areaWidth_ = ImageExtent(workX);
    areaHeight_ = ImageExtent(workY);
    ApplyAreaSize();
}

void TMainForm::SizeForDefaultWorkArea() {
    const Settings defaults;
    SizeForWorkArea(defaults.FontWorkX, defaults.FontWorkY);
}

void TMainForm::ApplyAreaSize() {
    // Both previews have the size of the drawing area whatever the window frame measures;
    // the window then takes whatever size its contents need around them.
    FontPaintBox->setFixedSize(areaWidth_, areaHeight_);
    OutlinePaintBox->setFixedSize(areaWidth_, areaHeight_);
    RelayoutNow();
}

void TMainForm::RelayoutNow() {
    // Qt passes a changed size up one level per turn of the event loop; the size rule wants
    // the window at its new size before the caller goes on, so every level is told at once.
    for (QWidget* box : {static_cast<QWidget*>(FontPaintBox), static_cast<QWidget*>(OutlinePaintBox)}) {
        for (QWidget* w = box->parentWidget(); w && w != this; w = w->parentWidget()) {
            if (w->layout()) w->layout()->invalidate();
            w->updateGeometry();
        }
    }
    layout()->invalidate();
    layout()->activate();
}

bool TMainForm::event(QEvent* event) {
    // Hovering over menu items sends empty status tips that would wipe the summary; the
    // status bar only ever shows what the program puts there.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Some window managers maximise even a window of fixed size; maximising keeps the size.
    if (event->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
                RelayoutNow();
            },
            Qt::QueuedConnection);
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownBefore_) {
        shownBefore_ = true;
        StringEdit->setFocus(Qt::OtherFocusReason);
        warmUpPause_->start();
    }
}

void TMainForm::WarmUpFont() {
    if (warmUp_.valid() && warmUp_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        warmUpPause_->start();  // once the one under way is done
        return;
    }
    // A single-stroke font is read whole at every run; there is nothing to keep.
    if (!config_ || !strokeFile_.isEmpty()) return;
    std::string refused;
    const LayoutOptions options = ReadLayoutOptions(Config(), FontPaintBox->height(), &refused);
    if (!refused.empty()) return;
    std::string text = StringEdit->text().toStdString();
    // A run's first page faults cost more than its work at a few divisions a curve (about 10 us
    // each on a virtual machine), so the memory it will fill is touched now, while the window
    // waits for the user, where the run will take it: the glyph layout and the font image on this
    // thread, the texts, points and moves on the run's worker, to which the allocator hands the
    // heap this warm-up's thread leaves behind. Freed memory is kept for reuse
    // (KeepFreedMemoryForReuse).
    static constexpr std::size_t kWindowBytesPerTextByte = 1024;
    static constexpr std::size_t kRunBytesPerTextByte = 8192;
    static constexpr std::size_t kMostPrepared = 24 << 20;
    TouchMemoryForReuse(std::min(kMostPrepared / 4, text.size() * kWindowBytesPerTextByte));
    warmUp_ = std::async(std::launch::async, [request = GlyphRequest(), text = std::move(text),
                                              options] {
        // Given back to the pool when it goes out of scope.
        if (std::unique_ptr<GlyphSource> glyphs =
                OpenFontSource(request, std::nullopt, false, nullptr)) {
            GlyphLayout layout = LayOutText(text, *glyphs, options);
            // The first character traced and made into a program: the code a run goes through
            // is then in memory, and its calls into the libraries are bound, before the first
            // click instead of during it.
            layout.glyphs.resize(std::min<std::size_t>(layout.glyphs.size(), 1));
            TraceOptions trace;
            trace.keepPoints = true;
            TraceResult traced = TraceLayout(layout, trace);
            if (traced.status == 0) {
                NcOptions nc;
                nc.center = NcCentring{};
                nc.takeFigures = true;
                nc.keepMoves = true;
                MakeNcProgramFromText(traced.text, nc, {}, traced.points ? &*traced.points : nullptr);
            }
        }
        // About what a run at a few divisions a curve fills; a larger run takes the rest fresh.
        TouchMemoryForReuse(std::min(kMostPrepared, text.size() * kRunBytesPerTextByte));
    });
}

QString TMainForm::StatusText() const { return MainStatusLabel->Text(); }

void TMainForm::SetStatusText(const QString& text) { MainStatusLabel->SetText(text); }

void TMainForm::ShowSystemError(const QString& text) { CurrentPrompts().SystemError(this, text); }

// ---- commands --------------------------------------------------------------------------

void TMainForm::OutputToolButtonClick() {
    if (StringEdit->text().isEmpty()) {
        CurrentPrompts().Message(this, ShownMessage(Msg::NoString));
        return;
    }
    if (running_) return;
    // What the window showed before, for a run that the user stops.
    const std::optional<QImage> fontImageBefore = fontImage_;
    const std::optional<QImage> outlineImageBefore = outlineImage_;
    TraceJob trace;
    if (MakeFontImage(trace.layout) != 0) return;
    // A character the font lacks would be cut as the missing-glyph shape: only if the user
    // says so.
    if (trace.layout && !trace.layout->missing.empty() &&
        !CurrentPrompts().Confirm(
            this, tr("確認"),
            ShownMessage(Msg::ConfirmGlyphsMissing, NameCharacters(trace.layout->missing)))) {
        fontImage_ = fontImageBefore;
        FontPaintBox->update();
        return;
    }
    if (PrepareTrace(trace) != 0) return;
    // Every input is read before the work starts, the program's settings too. One that cannot
    // be read ends the command where the program's stage reads it: after the trace is shown.
    NcJob nc;
    std::exception_ptr ncUnreadable;
    try {
        PrepareNc(nc);
    } catch (...) {
        ncUnreadable = std::current_exception();
    }
    if (!ncUnreadable) trace.operation = nc.operation;

    StopPathReading();
    running_ = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{running_};
    const bool completed = RunMakeData(this, ProgressBoxDelayMs, trace, ncUnreadable ? nullptr : &nc);
    if (!completed) {
        fontImage_ = fontImageBefore;
        outlineImage_ = outlineImageBefore;
        FontPaintBox->update();
        CurrentPrompts().Message(this, ShownMessage(Msg::Cancelled));
        return;
    }
    if (ApplyTrace(trace) != 0) return;
    if (ncUnreadable) {
        DropProgram();
        std::rethrow_exception(ncUnreadable);
    }
    if (ApplyNc(nc) != 0) return;
    MainPageControlChange();
}

void TMainForm::MakeNcDataMenuItemClick() { OutputToolButtonClick(); }

void TMainForm::EnsureImages() {
    if (!fontImage_) fontImage_ = NewImage(FontPaintBox->width(), FontPaintBox->height());
    if (!outlineImage_) outlineImage_ = NewImage(FontPaintBox->width(), FontPaintBox->height());
}

void TMainForm::FontToolButtonClick() {
    // Always offered the window's own font, not the one chosen last time.
    std::optional<FontChoice> choice =
        CurrentPrompts().ChooseFont(this, FontPaintBox->font(), strokeFile_);
    if (!choice) return;
    UseFont(choice->font, choice->color, choice->strokeFile);
}

void TMainForm::UseFont(const QFont& font, const QColor& color, const QString& strokeFile) {
    EnsureImages();
    fontImageFont_ = font;
    fontImageColor_ = color;
    strokeFile_ = strokeFile;
    warmUpPause_->start();
}

void TMainForm::FontSelectMenuItemClick() { FontToolButtonClick(); }

void TMainForm::ExitMenuItemClick() { close(); }

void TMainForm::ConfigMenuItemClick() {
    if (!config_) return;
    if (!config_->isVisible()) PlaceOptionsDialog();
    config_->show();
    config_->raise();
    config_->activateWindow();
}

void TMainForm::PlaceOptionsDialog() {
    // The dialog is used beside the window: its values are in force at the next make-data
    // run, started from the tool bar. It opens beside the window the first time; later, where
    // the user has put it stays, unless that covers the tool bar.
    const QRect toolBar(MainToolBar->mapToGlobal(QPoint(0, 0)), MainToolBar->size());
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // The dialog's frame is not known before it is first shown; the window's own is alike.
    const QSize dialogFrame = config_->size().grownBy(
        QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                 frame.bottom() - inner.bottom()));
    if (optionsPlaced_ && !QRect(config_->pos(), dialogFrame).intersects(toolBar)) return;
    optionsPlaced_ = true;
    config_->move(
        PlaceBeside(frame, dialogFrame, screen()->availableGeometry(), TConfigForm::kHomePosition));
}

void TMainForm::VersionMenuItemClick() {
    if (!about_) return;
    about_->show();
    about_->raise();
    about_->activateWindow();
}

// ---- stages ----------------------------------------------------------------------------

int TMainForm::MakeFontImage(std::shared_ptr<const GlyphLayout>& layout) {
    const QColor background = ToQColor(ReadFontBackground(Config()));
    fontImage_ = NewImage(FontPaintBox->width(), FontPaintBox->height());
    // Drawn from the glyph positions the trace follows, so that the picture shows what is cut.
    // A font that cannot be opened leaves the image blank; the trace stage reports it.
    std::string error;
    if (std::unique_ptr<GlyphSource> glyphs = OpenGlyphs(&error)) {
        layout = std::make_shared<const GlyphLayout>(
            LayOutText(StringEdit->text().toStdString(), *glyphs, LetteringLayout()));
        RenderFontImage(*fontImage_, *layout, fontImageColor_, background);
    } else {
        layout.reset();
        FillImage(*fontImage_, background);
    }
    FontPaintBox->update();
    return 0;
}

FontRequest TMainForm::GlyphRequest() const {
    FontRequest request = ToFontRequest(fontImageFont_);
    // A height of the lettering rules over the font's size, as on the command line.
    if (ReadLetteringHeight(Config())) request.pixelSize = kHeightModePixelSize;
    return request;
}

std::unique_ptr<GlyphSource> TMainForm::OpenGlyphs(std::string* error) const {
    std::optional<FaceRef> file;
    if (!strokeFile_.isEmpty()) file = FaceRef{strokeFile_.toStdString(), 0};
    return OpenFontSource(GlyphRequest(), file, /*requireExact=*/false, error);
}

LayoutOptions TMainForm::LetteringLayout() const {
    return ReadLayoutOptions(Config(), FontPaintBox->height());
}

int TMainForm::PrepareTrace(TraceJob& job) {
    // The two images come into being together: a run that stops below still leaves an outline
    // image, so the save commands agree that there is data.
    if (!outlineImage_) outlineImage_ = NewImage(FontPaintBox->width(), FontPaintBox->height());
    // Curve mode and division count first: a count that cannot be read or used stops the
    // stage before anything has been cleared or drawn.
    job.options = ReadTraceOptions(Config());
    if (const std::string refused = CheckTraceOptions(job.options); !refused.empty()) {
        CurrentPrompts().Message(this, QString::fromStdString(refused));
        return 1;
    }
    job.text = StringEdit->text().toStdString();
    std::string refusedLayout;
    job.layoutOptions = ReadLayoutOptions(Config(), FontPaintBox->height(), &refusedLayout);
    if (!refusedLayout.empty()) {
        CurrentPrompts().Message(this, QString::fromStdString(refusedLayout));
        return 1;
    }
    const OutlineColors colors = ReadOutlineColors(Config());
    job.background = ToQColor(colors.background);
    job.lineColor = ToQColor(colors.line);
    job.imageSize = FontPaintBox->size();
    job.options.imageHeight = job.imageSize.height();
    // The stage clears the page and fills the image before it reads the line width and opens
    // the font; a failure there leaves them so.
    auto clearedAndFilled = [&] {
        MemoLines(TxtMemo).Clear();
        outlineImage_ = NewImage(job.imageSize.width(), job.imageSize.height());
        FillImage(*outlineImage_, job.background);
    };
    try {
        job.lineWidth = ReadOutlineLineWidth(Config());
        job.options.imageWidth = job.imageSize.width();
        job.options.lineWidth = job.lineWidth;
    } catch (...) {
        clearedAndFilled();
        throw;
    }

    if (job.layout) return 0;
    // The outlines come from the face the font image is drawn with; a family the system lacks
    // is drawn with a substitute, and the substitute's outlines are traced.
    std::string error;
    job.glyphs = OpenGlyphs(&error);
    if (!job.glyphs) {
        clearedAndFilled();
        ShowSystemError(QString::fromStdString(error));
        return 1;
    }
    return 0;
}

int TMainForm::ApplyTrace(TraceJob& job) {
    // What was traced before a failure stays, as it would line by line.
    TxtMemo->SetContent(std::move(job.page));
    outlineImage_ = std::move(job.outline);
    if (fontImage_ && !job.centrelines.empty()) {
        DrawPenSteps(*fontImage_, job.centrelines, ToQColor(kCentrelineColor), 1);
        FontPaintBox->update();
    }
    toleranceReached_ = WithinTolerance(job.options.mode)
                            ? std::optional<double>(job.result.maxDeviation)
                            : std::nullopt;
    if (job.result.status != 0) {
        if (job.result.sourceError)
            ShowSystemError(QString::fromStdString(job.result.error));
        else
            CurrentPrompts().Message(this, QString::fromStdString(job.result.error));
        return 1;
    }
    OutlinePaintBox->update();
    return 0;
}

void TMainForm::PrepareNc(NcJob& job) const {
    // An unreadable number ends the command; the caller empties the program page.
    job.options = ReadNcOptions(Config());
    // The path page's figures and drawing are taken as the program is written, not read back
    // from the page afterwards.
    job.options.takeFigures = true;
    job.options.keepMoves = true;
    job.operation = ReadOperationOptions(Config());
}

int TMainForm::ApplyNc(NcJob& job) {
    if (job.result.status != 0) {
        DropProgram();
        CurrentPrompts().Message(this, QString::fromStdString(job.result.error));
        return 1;
    }
    NcMemo->SetContent(std::move(job.page));
    maxX_ = job.result.maxX;
    maxY_ = job.result.maxY;
    toolRadius_ = job.figures.used ? job.figures.toolRadius : 0.0;
    operationFigures_ = FormatOperationFigures(job.figures);
    // What the tool cannot reach is worth a word before the program goes to the machine.
    for (const std::string& note : job.figures.notes)
        CurrentPrompts().Message(this, QString::fromStdString(note));
    if (job.result.figures && job.result.figures->path)
        TakeWrittenPath(std::move(*job.result.figures));
    else
        StartPathReading();
    return 0;
}

void TMainForm::DropProgram() {
    // The coordinate text on the page is new; a program left from an earlier run would be
    // saved as if it were made from it.
    MemoLines(NcMemo).Clear();
    maxX_ = 0.0;
    maxY_ = 0.0;
}

int TMainForm::MakeNcProgram() {
    NcJob job;
    try {
        PrepareNc(job);
    } catch (...) {
        DropProgram();
        throw;
    }
    job.Run(MemoLines(TxtMemo).Text(), {});
    return ApplyNc(job);
}

// ---- previews and summaries ------------------------------------------------------------

namespace {

// Copies the whole image onto the whole box, stretched when the sizes differ. Outside a paint
// event there is no surface to copy onto, so a repaint is asked for; it copies the same image.
void CopyToBox(const std::optional<QImage>& image, PaintBox* box) {
    if (!image) return;
    if (QPainter* canvas = box->Canvas())
        canvas->drawImage(QRect(0, 0, box->width(), box->height()), *image);
    else
        box->update();
}

}  // namespace

void TMainForm::FontPaintBoxPaint() { CopyToBox(fontImage_, FontPaintBox); }

void TMainForm::OutlinePaintBoxPaint() { CopyToBox(outlineImage_, OutlinePaintBox); }

void TMainForm::MainPageControlChange() {
    const MainPage page = static_cast<MainPage>(MainPageControl->currentIndex());
    PageFacts facts;
    switch (page) {
    case MainPage::Font:
        FontPaintBoxPaint();
        facts.areaWidth = FontPaintBox->width();
        facts.areaHeight = FontPaintBox->height();
        break;
    case MainPage::Outline:
        OutlinePaintBoxPaint();
        facts.txtLines = MemoLines(TxtMemo).Count();
        break;
    case MainPage::Txt:
        facts.txtLines = MemoLines(TxtMemo).Count();
        facts.toleranceReached = toleranceReached_;
        break;
    case MainPage::Nc:
        facts.ncLines = MemoLines(NcMemo).Count();
        facts.maxX = maxX_;
        facts.maxY = maxY_;
        facts.zText = ReadZMoveDistanceText(Config());
        break;
    case MainPage::Path: facts.pathStatus = PathStatus(); break;
    }
    SetStatusText(PageStatus(page, facts));
}

std::pair<int32_t, int32_t> TMainForm::WorkArea() const {
    try {
        return {Config().Integer(SettingOf(&Settings::FontWorkX)),
                Config().Integer(SettingOf(&Settings::FontWorkY))};
    } catch (const ConvertError&) {
        return {FontPaintBox->width(), FontPaintBox->height()};
    }
}

// One read for an earlier text (or an earlier run) stops drawing and finishes on its own;
// nothing waits for it.
void TMainForm::SetAsideReading() {
    if (!reading_) return;
    reading_->stop->store(true, std::memory_order_relaxed);
    staleReadings_.push_back(std::move(reading_->report));
    reading_.reset();
}

void TMainForm::BeginPathReading(PathReading reading) {
    SetAsideReading();
    reading_ = std::move(reading);
    readingPoll_->start();
}

void TMainForm::StartPathReading() {
    editedPause_->stop();
    const std::pair<int32_t, int32_t> area = WorkArea();
    const std::optional<int32_t> rapidRate = ReadRapidRate(Config());
    if (reading_ && reading_->generation == ncGeneration_ && reading_->area == area &&
        reading_->rapidRate == rapidRate)
        return;
    PathReading reading{ncGeneration_, area, rapidRate, {}};
    // A copy: the page may be edited while it is read.
    reading.report = std::async(std::launch::async, [text = LargeCopy(MemoLines(NcMemo).Text()), area,
                                                     rapidRate, stop = reading.stop]() mutable {
        ReadPath read;
        read.report = ReportJob(text, rapidRate.value_or(kDefaultRapidRate), area.first, area.second);
        // Read; the copy would otherwise stay until the page shows the reading.
        std::string().swap(text);
        read.drawing = PathDrawing(read.report.path, area.first, area.second, stop.get());
        read.report.path = {};  // drawn; freed here rather than on the window's thread
        return read;
    });
    BeginPathReading(std::move(reading));
}

void TMainForm::TakeWrittenPath(WrittenProgramFigures written) {
    editedPause_->stop();
    const std::pair<int32_t, int32_t> area = WorkArea();
    const std::optional<int32_t> rapidRate = ReadRapidRate(Config());
    // Drawn on a worker too: at a million moves that takes longer than a click may wait.
    PathReading reading{ncGeneration_, area, rapidRate, {}};
    reading.report = std::async(std::launch::async, [written = std::move(written), area, rapidRate,
                                                     stop = reading.stop]() mutable {
        ReadPath read;
        read.report =
            ReportWrittenJob(written, rapidRate.value_or(kDefaultRapidRate), area.first, area.second);
        read.drawing = PathDrawing(*written.path, area.first, area.second, stop.get());
        // Drawn; the moves (40 bytes a program line) would otherwise stay until the page shows
        // the reading, and through the next run.
        written.path.reset();
        return read;
    });
    BeginPathReading(std::move(reading));
}

void TMainForm::StopPathReading() {
    if (!reading_ || reading_->report.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        return;
    SetAsideReading();
}

void TMainForm::PollPathReading() {
    std::erase_if(staleReadings_, [](const std::future<ReadPath>& r) {
        return r.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (!reading_ || reading_->report.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    readingPoll_->stop();
    // A page that waits for it shows it at once; otherwise it is kept for the next show.
    if (MainPageControl->currentWidget() == PathTabSheet) MainPageControlChange();
}

void TMainForm::ShowPathReport(ReadPath read, const PathReading& reading) {
    JobReport& report = read.report;
    const auto [workX, workY] = reading.area;
    if (toolRadius_ > 0 && report.error.empty()) {
        // The tool reaches its radius beyond the centre's path.
        report.excess = CheckSweptWorkArea(report.figures, toolRadius_, workX, workY);
        report.warning = WorkAreaWarning(report.excess);
    }
    QStringList notes;
    if (!report.boxText.empty()) notes << QString::fromStdString(report.boxText);
    if (!operationFigures_.empty()) notes << QString::fromStdString(operationFigures_);
    if (!report.error.empty()) notes << QString::fromStdString(report.error);
    if (!report.warning.empty()) notes << QString::fromStdString(report.warning);
    PathView->SetPath(std::move(read.drawing), notes);
    // Without a rapid rate there is no time to tell; the status bar says what is wrong.
    pathStatus_ = reading.rapidRate ? report.StatusLine() : Message(Msg::RapidRateNotPositive);
    shownGeneration_ = reading.generation;
    shownArea_ = reading.area;
    shownRapidRate_ = reading.rapidRate;
}

const std::string& TMainForm::PathStatus() {
    // Read back from the nc page, so a hand edit of the program shows; a program already read
    // over the same work area is not read again.
    const std::pair<int32_t, int32_t> area = WorkArea();
    const std::optional<int32_t> rapidRate = ReadRapidRate(Config());
    if (shownGeneration_ != ncGeneration_ || area != shownArea_ || rapidRate != shownRapidRate_) {
        StartPathReading();
        // A small program is read in a moment: waiting that long spares a passing word.
        if (reading_->report.wait_for(std::chrono::milliseconds(kPathReadingWaitMs)) ==
            std::future_status::ready) {
            readingPoll_->stop();
            PathReading done = std::move(*reading_);
            reading_.reset();
            ShowPathReport(done.report.get(), done);
            PathView->unsetCursor();
        } else {
            // Not the last program's path under the word that this one is being read.
            PathView->SetPath(ToolPath{}, area.first, area.second, {});
            shownGeneration_ = ~uint64_t{0};
            pathStatus_ = Message(Msg::ReadingProgram);
            PathView->setCursor(Qt::BusyCursor);
        }
    }
    PathView->SetSweptWidth(2 * toolRadius_);
    return pathStatus_;
}

// ---- saving ----------------------------------------------------------------------------

namespace {

const char* const kBmpFilter = QT_TRANSLATE_NOOP("tracemill::TMainForm", "ﾋﾞｯﾄﾏｯﾌﾟ画像(*.bmp)");

void WriteBmp(const QImage& image, const std::filesystem::path& target) {
    const std::string bytes = BmpFileBytes(image);
    if (bytes.empty()) throw FileCreateError(target);
    WriteFileAtomically(target, bytes);
}

}  // namespace

template <class Write>
void TMainForm::SaveCommand(bool haveData, const QString& filter, const char* extension, Write write) {
    if (!haveData) {
        CurrentPrompts().Message(this, ShownMessage(Msg::NoData));
        return;
    }
    const std::optional<QString> chosen = CurrentPrompts().ChooseSaveFile(this, filter, savePath_);
    if (!chosen) return;
    // Remembered as chosen: the extension added below is not part of it.
    savePath_ = *chosen;
    const std::filesystem::path target(CompleteExtension(chosen->toStdString(), extension));
    write(target);
}

void TMainForm::SaveFontBmpMenuItemClick() {
    SaveCommand(fontImage_.has_value(), tr(kBmpFilter), ".bmp",
                [this](const std::filesystem::path& target) { WriteBmp(*fontImage_, target); });
}

void TMainForm::SaveOutlineBmpMenuItemClick() {
    SaveCommand(outlineImage_.has_value(), tr(kBmpFilter), ".bmp",
                [this](const std::filesystem::path& target) { WriteBmp(*outlineImage_, target); });
}

// Both text commands count the font image as the sign that there is data, as the images are
// made together and before any text.
void TMainForm::SaveTxtMenuItemClick() {
    SaveCommand(fontImage_.has_value(), tr("Jw座標ﾃｷｽﾄ(*.txt)"), ".txt",
                [this](const std::filesystem::path& target) {
                    WriteTextFile(target, MemoLines(TxtMemo).Text());
                });
}

void TMainForm::SaveNcMenuItemClick() {
    // A make-data run whose program stage failed leaves the page empty: there is no program of
    // the text on the other pages to save.
    SaveCommand(fontImage_.has_value() && MemoLines(NcMemo).Count() > 0, tr("NCﾃﾞｰﾀ(*.nc)"), ".nc",
                [this](const std::filesystem::path& target) {
                    WriteTextFile(target, MemoLines(NcMemo).Text());
                });
}

namespace {

// The contours of the coordinate text where the program cuts them, or nothing after telling the
// user which line stops them.
std::optional<std::vector<Contour>> ContoursOf(QWidget* parent, const std::string& coordinateText,
                                               const LiveValues& live) {
    ContourReadResult read = ReadDrawingContours(coordinateText, ReadNcOptions(live).center);
    if (!read.error.empty()) {
        CurrentPrompts().Message(parent, QString::fromStdString(read.error));
        return std::nullopt;
    }
    return std::move(read.contours);
}

}  // namespace

// The drawings take the coordinate text as it stands on its page, like the text command.
void TMainForm::SaveDxfMenuItemClick() {
    SaveCommand(fontImage_.has_value(), tr("DXFﾌｧｲﾙ(*.dxf)"), ".dxf",
                [this](const std::filesystem::path& target) {
                    if (auto contours = ContoursOf(this, MemoLines(TxtMemo).Text(), Config()))
                        WriteDxfFile(target, *contours);
                });
}

void TMainForm::SaveSvgMenuItemClick() {
    SaveCommand(fontImage_.has_value(), tr("SVG画像(*.svg)"), ".svg",
                [this](const std::filesystem::path& target) {
                    const std::pair<int32_t, int32_t> area = WorkArea();
                    if (auto contours = ContoursOf(this, MemoLines(TxtMemo).Text(), Config()))
                        WriteSvgFile(target, *contours, area.first, area.second);
                });
}

}  // namespace tracemill
