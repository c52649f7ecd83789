#include "app/config_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QFormLayout>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "app/color_combo_box.h"
#include "app/exception_box.h"
#include "app/main_form.h"
#include "app/page_tabs.h"
#include "app/prompts.h"
#include "app/setting_controls.h"
#include "app/startup.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "settings/profile_file.h"

namespace tracemill {
namespace {

bool IsField(const SettingDef& def, int32_t Settings::*member) {
    const auto* held = std::get_if<int32_t Settings::*>(&def.member);
    return held && *held == member;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y,
                  const QString& hint = {}) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setToolTip(hint);
    label->adjustSize();
    label->move(x, y);
    return label;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title, QRect rect,
                     const QString& hint = {}) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setToolTip(hint);
    group->setGeometry(rect);
    return group;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect rect, bool number) {
    QLineEdit* edit = MakeSettingEdit(parent, number);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(rect);
    return edit;
}

// The layout's edits are 41 pixels wide, made for a font with narrower digits: five
// characters such as "O1321" or "12000" need a few pixels more here. The edits that have room
// to their right get them; the others keep their width.
constexpr int kEditWidth = 41;
constexpr int kWideEditWidth = 46;

// Any text is accepted while typing; it is checked only where it is converted.
QLineEdit* MakeNumericEdit(QWidget* parent, const char* name, int x, int y, int width = kEditWidth) {
    return MakeEdit(parent, name, QRect(x, y, width, 20), true);
}

// The layout places a group box's contents for a caption drawn across the frame's top line;
// styles that put the caption above the frame need the contents a little lower.
void ClearGroupCaption(QGroupBox* group, const QList<QWidget*>& contents) {
    if (contents.isEmpty()) return;
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect frame =
        group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group);
    const QRect caption =
        group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    const int clearTop = std::max(frame.top(), caption.bottom()) + 3;
    int top = std::numeric_limits<int>::max();
    for (QWidget* widget : contents) {
        // Contents are the group's children or, for a frame without items, its siblings.
        const int offset = widget->parentWidget() == group ? 0 : group->y();
        top = std::min(top, widget->y() - offset);
    }
    const int shift = clearTop - top;
    if (shift <= 0) return;
    for (QWidget* widget : contents) widget->move(widget->pos() + QPoint(0, shift));
}

// Controls stand in a column right of their captions. A caption longer than the layout allows
// for (a translation's) moves the column right and widens the group by as much.
void FitCaptionColumn(QGroupBox* group, const QList<QLabel*>& captions, const QList<QWidget*>& column) {
    constexpr int kGap = 6;
    int right = 0;
    for (const QLabel* caption : captions) right = std::max(right, caption->x() + caption->width());
    int left = std::numeric_limits<int>::max();
    for (const QWidget* control : column) left = std::min(left, control->x());
    const int shift = right + kGap - left;
    if (shift <= 0) return;
    for (QWidget* control : column) control->move(control->pos() + QPoint(shift, 0));
    group->resize(group->width() + shift, group->height());
}

// The check boxes and radio buttons: this font may need a few pixels more than the layout
// allows, and the text must not be cut.
template <class Button>
Button* MakeButton(QWidget* parent, const char* name, const QString& text, QRect rect,
                   const QString& hint) {
    auto* button = new Button(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    rect.setWidth(std::max(rect.width(), button->sizeHint().width()));
    button->setGeometry(rect);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& text, QRect rect,
                        const QString& hint) {
    return MakeButton<QCheckBox>(parent, name, text, rect, hint);
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& text, QRect rect,
                        const QString& hint) {
    auto* radio = MakeButton<QRadioButton>(parent, name, text, rect, hint);
    // Tab stops at the selected button of a group only; the arrow keys move within it.
    QObject::connect(radio, &QRadioButton::toggled, radio, [radio](bool checked) {
        radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    });
    radio->setFocusPolicy(Qt::ClickFocus);
    return radio;
}

ColorComboBox* MakeColorPicker(QWidget* parent, const char* name, int x, int y) {
    auto* picker = new ColorComboBox(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setGeometry(x, y, ColorComboBox::kPopupWidth, 22);
    return picker;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, 176, 75, 25);
    // Enter must press no button, not even the one that has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

TConfigForm::TConfigForm(TMainForm* mainForm, std::filesystem::path iniPath, QWidget* parent)
    : QDialog(parent), mainForm_(mainForm), iniPath_(std::move(iniPath)) {
    BuildControls();

    for (SettingPage page : Sections()) SetPageDefaults(PageWidget(page));

    std::error_code error;
    if (std::filesystem::exists(iniPath_, error))
        LoadSettings();
    else
        SaveSettings();

    ConfigPageControl->setCurrentWidget(FontConfigTabSheet);
}

void TConfigForm::BuildControls() {
    setObjectName(QStringLiteral("ConfigForm"));
    setWindowTitle(tr("ｵﾌﾟｼｮﾝ"));
    setModal(false);
    setFont(WindowFont());
    // Outer 399 x 234 leaves this client area. The controls are placed, not laid out: a smaller
    // dialog would cut off its buttons, a larger one only add empty space.
    setFixedSize(391, 207);
    move(kHomePosition);

    ConfigUpperPanel = new QWidget(this);
    ConfigUpperPanel->setObjectName(QStringLiteral("ConfigUpperPanel"));
    ConfigUpperPanel->setGeometry(0, 0, width(), 169);
    auto* panelLayout = new QVBoxLayout(ConfigUpperPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // Tabs that draw closer together rather than scroll, so that every page stays in sight.
    ConfigPageControl = NewPageControl(ConfigUpperPanel);
    ConfigPageControl->setObjectName(QStringLiteral("ConfigPageControl"));
    panelLayout->addWidget(ConfigPageControl);

    auto makePage = [this](SettingPage section, const char* name, const char* caption) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        ConfigPageControl->addTab(page, QString::fromLatin1(caption));
        pages_.push_back(Page{section, page});
        return page;
    };
    FontConfigTabSheet = makePage(SettingPage::Font, "FontConfigTabSheet", "font");
    OutlineConfigTabSheet = makePage(SettingPage::Outline, "OutlineConfigTabSheet", "outline");
    TxtConfigTabSheet = makePage(SettingPage::Txt, "TxtConfigTabSheet", "txt");
    NcConfigTabSheet = makePage(SettingPage::Nc, "NcConfigTabSheet", "nc");

    // Page "font". The colour picker is built first: it comes first in the focus order.
    FontWorkGroupBox =
        MakeGroup(FontConfigTabSheet, "FontWorkGroupBox", tr("ﾜｰｸ領域"), QRect(8, 8, 169, 57));
    FontBmpGroupBox = MakeGroup(FontConfigTabSheet, "FontBmpGroupBox", tr("ﾌｫﾝﾄ画像"),
                                QRect(184, 8, 185, 57), tr("文字色はﾌｫﾝﾄﾀﾞｲｱﾛｸﾞ側より指定してください"));
    QLabel* fontBgLabel = MakeLabel(FontBmpGroupBox, "FontBmpBColorLabel", tr("背景色"), 16, 29);
    FontBmpBgJvColorComboBox = Place(
        &Settings::FontBmpBgColor, MakeColorPicker(FontBmpGroupBox, "FontBmpBgJvColorComboBox", 64, 24));
    FitCaptionColumn(FontBmpGroupBox, {fontBgLabel}, {FontBmpBgJvColorComboBox});
    MakeLabel(FontWorkGroupBox, "FontWorkXLabel", QStringLiteral("X"), 16, 32, tr("作業領域の長さ"));
    FontWorkXJvEdit = Place(&Settings::FontWorkX, MakeNumericEdit(FontWorkGroupBox, "FontWorkXJvEdit",
                                                                  32, 24, kWideEditWidth));
    MakeLabel(FontWorkGroupBox, "FontWorkYLabel", QStringLiteral("Y"), 88, 32, tr("作業領域の幅"));
    FontWorkYJvEdit = Place(&Settings::FontWorkY, MakeNumericEdit(FontWorkGroupBox, "FontWorkYJvEdit",
                                                                  104, 24, kWideEditWidth));

    // Page "outline".
    OutlineBmpGroupBox =
        MakeGroup(OutlineConfigTabSheet, "OutlineBmpGroupBox", tr("ｱｳﾄﾗｲﾝ画像"), QRect(8, 8, 177, 121));
    QLabel* lineLabel = MakeLabel(OutlineBmpGroupBox, "OutlineBmpLineLabel", tr("線色"), 16, 32);
    OutlineBmpLineJvColorComboBox =
        Place(&Settings::OutlineBmpLineColor,
              MakeColorPicker(OutlineBmpGroupBox, "OutlineBmpLineJvColorComboBox", 64, 24));
    QLabel* outlineBgLabel =
        MakeLabel(OutlineBmpGroupBox, "OutlineBmpBgColorLabel", tr("背景色"), 16, 61);
    OutlineBmpBgJvColorComboBox =
        Place(&Settings::OutlineBmpBgColor,
              MakeColorPicker(OutlineBmpGroupBox, "OutlineBmpBgJvColorComboBox", 64, 56));
    QLabel* widthLabel = MakeLabel(OutlineBmpGroupBox, "OutlineBmpLineWidthLabel", tr("線幅"), 16, 96);
    OutlineBmpLineWidthJvEdit =
        Place(&Settings::OutlineBmpLineWidth,
              MakeNumericEdit(OutlineBmpGroupBox, "OutlineBmpLineWidthJvEdit", 64, 88, kWideEditWidth));
    FitCaptionColumn(
        OutlineBmpGroupBox, {lineLabel, outlineBgLabel, widthLabel},
        {OutlineBmpLineJvColorComboBox, OutlineBmpBgJvColorComboBox, OutlineBmpLineWidthJvEdit});

    // Page "txt". The radio buttons sit on the page, above the frame drawn around them; being
    // the page's only radio buttons they form one group.
    CurveRadioGroup =
        MakeGroup(TxtConfigTabSheet, "CurveRadioGroup", tr("曲線補間"), QRect(8, 8, 177, 105));
    TxtCurveNoneRadioButton = MakeRadio(TxtConfigTabSheet, "TxtCurveNoneRadioButton", tr("なし (2点線)"),
                                        QRect(24, 24, 113, 17), tr("曲線を始点と終点の直線で表現"));
    TxtCurve3PointRadioButton =
        MakeRadio(TxtConfigTabSheet, "TxtCurve3PointRadioButton", tr("あり (3点線)"),
                  QRect(24, 40, 113, 17), tr("曲線を始点と中間点と終点の直線で表現"));
    TxtCurveSplineRadioButton =
        MakeRadio(TxtConfigTabSheet, "TxtCurveSplineRadioButton", tr("あり (多点線)"),
                  QRect(24, 56, 113, 17), tr("曲線を指定された分割数の直線で表現"));
    // The tolerance sits beside its button: it is the one value that mode reads.
    TxtCurveToleranceRadioButton =
        MakeRadio(TxtConfigTabSheet, "TxtCurveToleranceRadioButton", tr("許容誤差"),
                  QRect(24, 72, 73, 17), tr("曲線からのずれが許容誤差以内となる最少の分割数で表現"));
    // Arcs within the same tolerance, written as G02/G03 where the controller takes them.
    TxtCurveArcRadioButton =
        MakeRadio(TxtConfigTabSheet, "TxtCurveArcRadioButton", tr("円弧 (許容誤差)"),
                  QRect(24, 91, 95, 17), tr("曲線を許容誤差以内の円弧 (G02/G03) で表現"));
    Place(&Settings::TxtCurveKind,
          {TxtCurveNoneRadioButton, TxtCurve3PointRadioButton, TxtCurveSplineRadioButton,
           TxtCurveToleranceRadioButton, TxtCurveArcRadioButton});
    TxtCurveToleranceJvEdit =
        Place(&Settings::TxtCurveTolerance,
              MakeNumericEdit(TxtConfigTabSheet, "TxtCurveToleranceJvEdit", 120, 70, kWideEditWidth));
    TxtCurveToleranceJvEdit->setToolTip(tr("曲線と直線のずれの上限 (座標の単位)"));
    MakeLabel(TxtConfigTabSheet, "TxtSplineDivNumLabel", tr("多点線(ｽﾌﾟﾗｲﾝ)の分割数"), 8, 128,
              tr("数が大きいほど滑らかな曲線となります"));
    TxtSplineDivNumJvEdit = Place(&Settings::TxtSplineDivNum,
                                  MakeNumericEdit(TxtConfigTabSheet, "TxtSplineDivNumJvEdit", 144, 120));
    TxtVerticalCheckBox = Place(&Settings::TxtVertical,
                                MakeCheckBox(TxtConfigTabSheet, "TxtVerticalCheckBox", tr("縦書き"),
                                             QRect(200, 16, 81, 17), tr("文字を上から下へ縦に並べる")));

    // Page "nc".
    NcPosGroupBox = MakeGroup(NcConfigTabSheet, "NcPosGroupBox", tr("出力座標"), QRect(8, 8, 217, 129));
    MakeLabel(NcPosGroupBox, "NcOutputPosKindLabel", tr("出力範囲"), 16, 24);
    NcOutputAllRadioButton = MakeRadio(NcPosGroupBox, "NcOutputAllRadioButton", tr("全て"),
                                       QRect(80, 22, 65, 17), tr("XY座標を全て出力"));
    NcOutputDiffRadioButton = MakeRadio(NcPosGroupBox, "NcOutputDiffRadioButton", tr("差分のみ"),
                                        QRect(136, 22, 65, 17), tr("XY座標を差分のみ出力"));
    Place(&Settings::NcOutputPosKind, {NcOutputAllRadioButton, NcOutputDiffRadioButton});
    NcCenterWorkCheckBox =
        Place(&Settings::NcCenterWork,
              MakeCheckBox(NcPosGroupBox, "NcCenterWorkCheckBox", tr("ﾜｰｸ領域のｾﾝﾀｰで加工する"),
                           QRect(16, 48, 169, 17), tr("座標がﾜｰｸ領域のｾﾝﾀｰとなるように出力")));
    MakeLabel(NcPosGroupBox, "NcOriginLabel", tr("ﾜｰｸ原点へのNC原点からの調整距離"), 16, 72,
              tr("実作業時の調整距離"));
    MakeLabel(NcPosGroupBox, "NcOriginToXLabel", QStringLiteral("X"), 80, 96);
    NcOriginToXJvEdit =
        Place(&Settings::NcOriginToX, MakeNumericEdit(NcPosGroupBox, "NcOriginToXJvEdit", 96, 88));
    MakeLabel(NcPosGroupBox, "NcOriginToYLabel", QStringLiteral("Y"), 144, 96);
    NcOriginToYJvEdit =
        Place(&Settings::NcOriginToY, MakeNumericEdit(NcPosGroupBox, "NcOriginToYJvEdit", 160, 88));

    // Five rows in the height the layout gives four: a pitch of 22 rather than 24.
    NcProgGroupBox =
        MakeGroup(NcConfigTabSheet, "NcProgGroupBox", tr("NCﾌﾟﾛｸﾞﾗﾑ"), QRect(232, 8, 137, 129));
    MakeLabel(NcProgGroupBox, "NcProgNoLabel", tr("ﾌﾟﾛｸﾞﾗﾑ番号"), 16, 24, tr("O(ｵｰ)+4桁の数字"));
    NcProgNoEdit = Place(&Settings::NcProgNo, MakeEdit(NcProgGroupBox, "NcProgNoEdit",
                                                       QRect(88, 16, kWideEditWidth, 20), false));
    MakeLabel(NcProgGroupBox, "NcZMoveDistanceLabel", tr("Z軸移動距離"), 16, 46, tr("初期Z軸下降距離"));
    NcZMoveDistanceJvEdit =
        Place(&Settings::NcZMoveDistance,
              MakeNumericEdit(NcProgGroupBox, "NcZMoveDistanceJvEdit", 88, 38, kWideEditWidth));
    MakeLabel(NcProgGroupBox, "NcMoveSpeedLabel", tr("加工送り速度"), 16, 68, tr("送りｵｰﾊﾞｰﾗｲﾄﾞ値"));
    NcMoveSpeedJvEdit =
        Place(&Settings::NcMoveSpeed,
              MakeNumericEdit(NcProgGroupBox, "NcMoveSpeedJvEdit", 88, 60, kWideEditWidth));
    MakeLabel(NcProgGroupBox, "NcRoundSpeedLabel", tr("主軸回転数"), 16, 90, tr("主軸ｵｰﾊﾞｰﾗｲﾄﾞ値"));
    NcRoundSpeedJvEdit =
        Place(&Settings::NcRoundSpeed,
              MakeNumericEdit(NcProgGroupBox, "NcRoundSpeedJvEdit", 88, 82, kWideEditWidth));
    MakeLabel(NcProgGroupBox, "NcRapidSpeedLabel", tr("早送り速度"), 16, 112,
              tr("推定加工時間の計算に使う早送りの速さ (毎分)"));
    NcRapidSpeedJvEdit =
        Place(&Settings::NcRapidSpeed,
              MakeNumericEdit(NcProgGroupBox, "NcRapidSpeedJvEdit", 88, 104, kWideEditWidth));

    DefaultConfigButton = MakeButton(this, "DefaultConfigButton", tr("ﾃﾞﾌｫﾙﾄ(&D)"), 152);
    OkConfigButton = MakeButton(this, "OkConfigButton", tr("OK(&O)"), 232);
    CancelConfigButton = MakeButton(this, "CancelConfigButton", tr("ｷｬﾝｾﾙ(&C)"), 312);

    for (QGroupBox* group :
         {FontWorkGroupBox, FontBmpGroupBox, OutlineBmpGroupBox, NcPosGroupBox, NcProgGroupBox})
        ClearGroupCaption(group, group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    ClearGroupCaption(CurveRadioGroup,
                      {TxtCurveNoneRadioButton, TxtCurve3PointRadioButton, TxtCurveSplineRadioButton,
                       TxtCurveToleranceRadioButton, TxtCurveToleranceJvEdit, TxtCurveArcRadioButton});

    const std::vector<QWidget*> addedFocus = LayOutAddedRows();

    // Focus: the page control, the controls of the page shown in the order of their rows,
    // then Cancel, OK and Default.
    std::vector<QWidget*> focusOrder = {
        ConfigPageControl,
        FontBmpBgJvColorComboBox,
        FontWorkXJvEdit,
        FontWorkYJvEdit,
        OutlineBmpLineJvColorComboBox,
        OutlineBmpBgJvColorComboBox,
        OutlineBmpLineWidthJvEdit,
        TxtCurveNoneRadioButton,
        TxtCurve3PointRadioButton,
        TxtCurveSplineRadioButton,
        TxtCurveToleranceRadioButton,
        TxtCurveArcRadioButton,
        TxtSplineDivNumJvEdit,
        TxtCurveToleranceJvEdit,
        TxtVerticalCheckBox,
        NcOutputAllRadioButton,
        NcOutputDiffRadioButton,
        NcCenterWorkCheckBox,
        NcOriginToXJvEdit,
        NcOriginToYJvEdit,
        NcProgNoEdit,
        NcZMoveDistanceJvEdit,
        NcMoveSpeedJvEdit,
        NcRoundSpeedJvEdit,
        NcRapidSpeedJvEdit,
    };
    focusOrder.insert(focusOrder.end(), addedFocus.begin(), addedFocus.end());
    focusOrder.insert(focusOrder.end(), {CancelConfigButton, OkConfigButton, DefaultConfigButton});
    for (size_t i = 1; i < focusOrder.size(); ++i) setTabOrder(focusOrder[i - 1], focusOrder[i]);

    // A conversion or file error ends the handler, keeps what it did so far and goes to the
    // exception box; the dialog stays as it is.
    auto handle = [this](QAbstractButton* sender, auto signal, void (TConfigForm::*handler)()) {
        connect(sender, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    handle(OkConfigButton, &QPushButton::clicked, &TConfigForm::OkConfigButtonClick);
    handle(CancelConfigButton, &QPushButton::clicked, &TConfigForm::CancelConfigButtonClick);
    handle(DefaultConfigButton, &QPushButton::clicked, &TConfigForm::DefaultConfigButtonClick);
    // Every change of state counts, also the ones the program makes while filling the page.
    handle(NcCenterWorkCheckBox, &QCheckBox::toggled, &TConfigForm::NcCenterWorkCheckBoxClick);

    ConfigPageControl->setFocus();
}

std::vector<QWidget*> TConfigForm::LayOutAddedRows() {
    // Every row gets a control: the layout's own, or one laid out here from the row's words, on
    // a page of added rows that follows the page of the row's section.
    std::vector<QWidget*> focus;
    std::vector<RowControl> rows;
    for (const SettingDef& def : kSettingDefs) {
        std::vector<const RowControl*> found;
        for (const RowControl& placed : placed_)
            if (&placed.Def() == &def) found.push_back(&placed);
        if (found.size() > 1)
            throw std::logic_error(std::string("two controls for setting ") + def.field);
        if (!found.empty()) {
            rows.push_back(*found.front());
            continue;
        }
        QFormLayout* form = AddedRowsLayout(def);
        RowControl row = RowControl::Make(def, form->parentWidget());
        QWidget* control = row.Widgets().front();
        if (def.kind == SettingKind::Boolean) {
            form->addRow(control);
        } else {
            const char* caption = LabelIn(def.label.caption, CurrentLanguage());
            auto* label =
                new QLabel(QString::fromUtf8(caption ? caption : def.key), form->parentWidget());
            label->setToolTip(control->toolTip());
            form->addRow(label, control);
        }
        focus.push_back(control);
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    placed_.clear();
    return focus;
}

QFormLayout* TConfigForm::AddedRowsLayout(const SettingDef& def) {
    for (const Page& page : pages_)
        if (page.page == def.page && page.added) return page.added;
    // After the page of the row's section, or at the end for a section of its own.
    int index = ConfigPageControl->count();
    bool ownSection = true;
    for (const Page& page : pages_) {
        if (page.page != def.page) continue;
        index = ConfigPageControl->indexOf(page.widget) + 1;
        ownSection = false;
    }
    auto* widget = new QWidget;
    widget->setObjectName(QString::fromLatin1(def.section) + QStringLiteral("AddedTabSheet"));
    // A page with more rows than its height scrolls rather than growing the fixed dialog.
    auto* outer = new QVBoxLayout(widget);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(widget);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* inner = new QWidget;
    auto* form = new QFormLayout(inner);
    form->setContentsMargins(8, 8, 8, 8);
    form->setVerticalSpacing(4);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    scroll->setWidget(inner);
    const QString caption =
        QString::fromLatin1(PageName(def.page)) + (ownSection ? QString() : QStringLiteral(" 2"));
    ConfigPageControl->insertTab(index, widget, caption);
    pages_.push_back(Page{def.page, widget, form});
    return form;
}

QWidget* TConfigForm::PageWidget(SettingPage page) const {
    for (const Page& candidate : pages_)
        if (candidate.page == page) return candidate.widget;
    return nullptr;
}

std::optional<SettingPage> TConfigForm::PageOf(const QWidget* page) const {
    if (page == nullptr) return std::nullopt;
    for (const Page& candidate : pages_)
        if (candidate.widget == page) return candidate.page;
    return std::nullopt;
}

QWidget* TConfigForm::ControlOf(const SettingDef& def) const {
    return rows_.at(RowIndex(def)).Widgets().front();
}

std::vector<SettingPage> TConfigForm::Sections() const {
    std::vector<SettingPage> sections;
    for (const Page& page : pages_)
        if (std::find(sections.begin(), sections.end(), page.page) == sections.end())
            sections.push_back(page.page);
    return sections;
}

void TConfigForm::ApplyWorkAreaToMainForm() {
    if (!mainForm_) return;
    mainForm_->SizeForWorkArea(settings.FontWorkX, settings.FontWorkY);
}

void TConfigForm::AfterRow(const SettingDef& def) {
    if (IsField(def, &Settings::FontWorkY)) ApplyWorkAreaToMainForm();
}

bool TConfigForm::SetPageDefaults(QWidget* page) {
    const std::optional<SettingPage> which = PageOf(page);
    if (!which) return false;
    if (*which == SettingPage::Font && mainForm_) mainForm_->SizeForDefaultWorkArea();
    SetPageDefaultValues(settings, *which);
    ShowPageSettings(page);
    return true;
}

bool TConfigForm::ShowPageSettings(QWidget* page) {
    const std::optional<SettingPage> which = PageOf(page);
    if (!which) return false;
    // A kind the buttons cannot show leaves its control and the rest of the page as they were.
    const std::optional<std::size_t> stop = FirstRowNotShown(settings, *which);
    for (const RowControl& row : rows_) {
        const SettingDef& def = row.Def();
        if (def.page != *which) continue;
        if (stop && RowIndex(def) >= *stop) return false;
        row.Show(settings);
        AfterRow(def);
    }
    return true;
}

bool TConfigForm::LoadSettings() {
    const ProfileFile file = ProfileFile::Load(iniPath_);
    for (SettingPage page : Sections()) {
        ReadPage(file, page, settings);
        ShowPageSettings(PageWidget(page));
    }
    return true;
}

bool TConfigForm::SaveSettings() {
    WriteSettings(iniPath_, settings);
    return true;
}

void TConfigForm::OkConfigButtonClick() {
    // Each field is stored as soon as its value is known: a text that is not a number stops
    // here with the fields before it already taken and the file untouched.
    for (const RowControl& row : rows_) {
        if (!row.Take(settings)) FatalError();
        AfterRow(row.Def());
    }
    SaveSettings();
    hide();
}

void TConfigForm::FatalError() {
    // Once built, every radio group has one button selected, so this is never reached through
    // the dialog; it stays as the guard against a state the program cannot go on from.
    CurrentPrompts().Message(this, ShownMessage(Msg::FatalError));
    std::_Exit(-1);  // at once: the windows are still alive, nothing may run on their behalf
}

void TConfigForm::CancelConfigButtonClick() { hide(); }

void TConfigForm::DefaultConfigButtonClick() {
    if (!CurrentPrompts().Confirm(this, tr("確認"), ShownMessage(Msg::ConfirmDefaults))) return;
    SetPageDefaults(ConfigPageControl->currentWidget());
}

void TConfigForm::NcCenterWorkCheckBoxClick() {
    const bool centred = NcCenterWorkCheckBox->isChecked();
    NcOriginToXJvEdit->setEnabled(centred);
    NcOriginToYJvEdit->setEnabled(centred);
}

void TConfigForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();  // neither closes the dialog nor presses a button
        return;
    default: QDialog::keyPressEvent(event);
    }
}

void TConfigForm::closeEvent(QCloseEvent* event) {
    CancelConfigButtonClick();
    event->accept();
}

void TConfigForm::reject() { CancelConfigButtonClick(); }

void TConfigForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (ConfigUpperPanel) ConfigUpperPanel->setGeometry(0, 0, width(), 169);
}

void TConfigForm::ApplySettingChange(const SettingChange& change) {
    ControlValues values(settings);
    for (const RowControl& row : rows_) {
        const SettingDef& def = row.Def();
        switch (def.kind) {
        case SettingKind::Integer:
        case SettingKind::Real:
        case SettingKind::Text: values.SetText(def, row.Text()); break;
        case SettingKind::Color: values.SetColor(def, row.SelectedColor()); break;
        case SettingKind::Boolean: values.SetChecked(def, row.Checked()); break;
        case SettingKind::Choice:
            for (int32_t v = 1; v <= def.choices; ++v)
                if (row.Selected(v)) values.Select(def, v);
            break;
        }
    }
    change.ApplyTo(values);
    for (const RowControl& row : rows_) row.Put(values);
}

// The rows follow the table row for row.
std::string TConfigForm::Text(const SettingDef& def) const { return rows_.at(RowIndex(def)).Text(); }

Color TConfigForm::SelectedColor(const SettingDef& def) const {
    return rows_.at(RowIndex(def)).SelectedColor();
}

bool TConfigForm::Checked(const SettingDef& def) const { return rows_.at(RowIndex(def)).Checked(); }

bool TConfigForm::Selected(const SettingDef& def, int32_t value) const {
    return rows_.at(RowIndex(def)).Selected(value);
}

}  // namespace tracemill
