#include "app/config_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "app/color_combo_box.h"
#include "app/exception_box.h"
#include "app/main_form.h"
#include "app/prompts.h"
#include "app/startup.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "settings/profile_file.h"

namespace tracemill {
namespace {

int32_t& IntField(Settings& settings, const SettingDef& def) {
    return settings.*std::get<int32_t Settings::*>(def.member);
}
bool& BoolField(Settings& settings, const SettingDef& def) {
    return settings.*std::get<bool Settings::*>(def.member);
}
std::string& TextField(Settings& settings, const SettingDef& def) {
    return settings.*std::get<std::string Settings::*>(def.member);
}
double& RealField(Settings& settings, const SettingDef& def) {
    return settings.*std::get<double Settings::*>(def.member);
}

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

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect rect, Qt::Alignment alignment) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(rect);
    edit->setAlignment(alignment | Qt::AlignVCenter);
    // Typing into these fields should give plain digits and letters, never composed text.
    edit->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    return edit;
}

// The layout's edits are 41 pixels wide, made for a font with narrower digits: five
// characters such as "O1321" or "12000" need a few pixels more here. The edits that have room
// to their right get them; the others keep their width.
constexpr int kEditWidth = 41;
constexpr int kWideEditWidth = 46;

// Any text is accepted while typing; it is checked only where it is converted.
QLineEdit* MakeNumericEdit(QWidget* parent, const char* name, int x, int y, int width = kEditWidth) {
    return MakeEdit(parent, name, QRect(x, y, width, 20), Qt::AlignRight);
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
    BindControls();

    for (SettingPage page : kSettingPages) SetPageDefaults(PageWidget(page));

    std::error_code error;
    if (std::filesystem::exists(iniPath_, error))
        LoadSettings();
    else
        SaveSettings();

    ConfigPageControl->setCurrentWidget(FontConfigTabSheet);
}

void TConfigForm::BuildControls() {
    setObjectName(QStringLiteral("ConfigForm"));
    setWindowTitle(QStringLiteral("ｵﾌﾟｼｮﾝ"));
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
    ConfigPageControl = new QTabWidget(ConfigUpperPanel);
    ConfigPageControl->setObjectName(QStringLiteral("ConfigPageControl"));
    panelLayout->addWidget(ConfigPageControl);

    auto makePage = [this](const char* name, const char* caption) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        ConfigPageControl->addTab(page, QString::fromLatin1(caption));
        return page;
    };
    FontConfigTabSheet = makePage("FontConfigTabSheet", "font");
    OutlineConfigTabSheet = makePage("OutlineConfigTabSheet", "outline");
    TxtConfigTabSheet = makePage("TxtConfigTabSheet", "txt");
    NcConfigTabSheet = makePage("NcConfigTabSheet", "nc");

    // Page "font". The colour picker is built first: it comes first in the focus order.
    FontWorkGroupBox = MakeGroup(FontConfigTabSheet, "FontWorkGroupBox", QStringLiteral("ﾜｰｸ領域"),
                                 QRect(8, 8, 169, 57));
    FontBmpGroupBox =
        MakeGroup(FontConfigTabSheet, "FontBmpGroupBox", QStringLiteral("ﾌｫﾝﾄ画像"),
                  QRect(184, 8, 185, 57), QStringLiteral("文字色はﾌｫﾝﾄﾀﾞｲｱﾛｸﾞ側より指定してください"));
    MakeLabel(FontBmpGroupBox, "FontBmpBColorLabel", QStringLiteral("背景色"), 16, 29);
    FontBmpBgJvColorComboBox = MakeColorPicker(FontBmpGroupBox, "FontBmpBgJvColorComboBox", 64, 24);
    MakeLabel(FontWorkGroupBox, "FontWorkXLabel", QStringLiteral("X"), 16, 32,
              QStringLiteral("作業領域の長さ"));
    FontWorkXJvEdit = MakeNumericEdit(FontWorkGroupBox, "FontWorkXJvEdit", 32, 24, kWideEditWidth);
    MakeLabel(FontWorkGroupBox, "FontWorkYLabel", QStringLiteral("Y"), 88, 32,
              QStringLiteral("作業領域の幅"));
    FontWorkYJvEdit = MakeNumericEdit(FontWorkGroupBox, "FontWorkYJvEdit", 104, 24, kWideEditWidth);

    // Page "outline".
    OutlineBmpGroupBox = MakeGroup(OutlineConfigTabSheet, "OutlineBmpGroupBox",
                                   QStringLiteral("ｱｳﾄﾗｲﾝ画像"), QRect(8, 8, 177, 121));
    MakeLabel(OutlineBmpGroupBox, "OutlineBmpLineLabel", QStringLiteral("線色"), 16, 32);
    OutlineBmpLineJvColorComboBox =
        MakeColorPicker(OutlineBmpGroupBox, "OutlineBmpLineJvColorComboBox", 64, 24);
    MakeLabel(OutlineBmpGroupBox, "OutlineBmpBgColorLabel", QStringLiteral("背景色"), 16, 61);
    OutlineBmpBgJvColorComboBox =
        MakeColorPicker(OutlineBmpGroupBox, "OutlineBmpBgJvColorComboBox", 64, 56);
    MakeLabel(OutlineBmpGroupBox, "OutlineBmpLineWidthLabel", QStringLiteral("線幅"), 16, 96);
    OutlineBmpLineWidthJvEdit =
        MakeNumericEdit(OutlineBmpGroupBox, "OutlineBmpLineWidthJvEdit", 64, 88, kWideEditWidth);

    // Page "txt". The radio buttons sit on the page, above the frame drawn around them; being
    // the page's only radio buttons they form one group.
    CurveRadioGroup = MakeGroup(TxtConfigTabSheet, "CurveRadioGroup", QStringLiteral("曲線補間"),
                                QRect(8, 8, 177, 89));
    TxtCurveNoneRadioButton =
        MakeRadio(TxtConfigTabSheet, "TxtCurveNoneRadioButton", QStringLiteral("なし (2点線)"),
                  QRect(24, 24, 113, 17), QStringLiteral("曲線を始点と終点の直線で表現"));
    TxtCurve3PointRadioButton =
        MakeRadio(TxtConfigTabSheet, "TxtCurve3PointRadioButton", QStringLiteral("あり (3点線)"),
                  QRect(24, 40, 113, 17), QStringLiteral("曲線を始点と中間点と終点の直線で表現"));
    TxtCurveSplineRadioButton =
        MakeRadio(TxtConfigTabSheet, "TxtCurveSplineRadioButton", QStringLiteral("あり (多点線)"),
                  QRect(24, 56, 113, 17), QStringLiteral("曲線を指定された分割数の直線で表現"));
    // The tolerance sits beside its button: it is the one value that mode reads.
    TxtCurveToleranceRadioButton = MakeRadio(
        TxtConfigTabSheet, "TxtCurveToleranceRadioButton", QStringLiteral("許容誤差"),
        QRect(24, 72, 73, 17), QStringLiteral("曲線からのずれが許容誤差以内となる最少の分割数で表現"));
    TxtCurveToleranceJvEdit =
        MakeNumericEdit(TxtConfigTabSheet, "TxtCurveToleranceJvEdit", 120, 70, kWideEditWidth);
    TxtCurveToleranceJvEdit->setToolTip(QStringLiteral("曲線と直線のずれの上限 (座標の単位)"));
    MakeLabel(TxtConfigTabSheet, "TxtSplineDivNumLabel", QStringLiteral("多点線(ｽﾌﾟﾗｲﾝ)の分割数"), 8,
              112, QStringLiteral("数が大きいほど滑らかな曲線となります"));
    TxtSplineDivNumJvEdit = MakeNumericEdit(TxtConfigTabSheet, "TxtSplineDivNumJvEdit", 144, 104);
    TxtVerticalCheckBox =
        MakeCheckBox(TxtConfigTabSheet, "TxtVerticalCheckBox", QStringLiteral("縦書き"),
                     QRect(200, 16, 81, 17), QStringLiteral("文字を上から下へ縦に並べる"));

    // Page "nc".
    NcPosGroupBox =
        MakeGroup(NcConfigTabSheet, "NcPosGroupBox", QStringLiteral("出力座標"), QRect(8, 8, 217, 129));
    MakeLabel(NcPosGroupBox, "NcOutputPosKindLabel", QStringLiteral("出力範囲"), 16, 24);
    NcOutputAllRadioButton = MakeRadio(NcPosGroupBox, "NcOutputAllRadioButton", QStringLiteral("全て"),
                                       QRect(80, 22, 65, 17), QStringLiteral("XY座標を全て出力"));
    NcOutputDiffRadioButton =
        MakeRadio(NcPosGroupBox, "NcOutputDiffRadioButton", QStringLiteral("差分のみ"),
                  QRect(136, 22, 65, 17), QStringLiteral("XY座標を差分のみ出力"));
    NcCenterWorkCheckBox =
        MakeCheckBox(NcPosGroupBox, "NcCenterWorkCheckBox", QStringLiteral("ﾜｰｸ領域のｾﾝﾀｰで加工する"),
                     QRect(16, 48, 169, 17), QStringLiteral("座標がﾜｰｸ領域のｾﾝﾀｰとなるように出力"));
    MakeLabel(NcPosGroupBox, "NcOriginLabel", QStringLiteral("ﾜｰｸ原点へのNC原点からの調整距離"), 16, 72,
              QStringLiteral("実作業時の調整距離"));
    MakeLabel(NcPosGroupBox, "NcOriginToXLabel", QStringLiteral("X"), 80, 96);
    NcOriginToXJvEdit = MakeNumericEdit(NcPosGroupBox, "NcOriginToXJvEdit", 96, 88);
    MakeLabel(NcPosGroupBox, "NcOriginToYLabel", QStringLiteral("Y"), 144, 96);
    NcOriginToYJvEdit = MakeNumericEdit(NcPosGroupBox, "NcOriginToYJvEdit", 160, 88);

    // Five rows in the height the layout gives four: a pitch of 22 rather than 24.
    NcProgGroupBox = MakeGroup(NcConfigTabSheet, "NcProgGroupBox", QStringLiteral("NCﾌﾟﾛｸﾞﾗﾑ"),
                               QRect(232, 8, 137, 129));
    MakeLabel(NcProgGroupBox, "NcProgNoLabel", QStringLiteral("ﾌﾟﾛｸﾞﾗﾑ番号"), 16, 24,
              QStringLiteral("O(ｵｰ)+4桁の数字"));
    NcProgNoEdit =
        MakeEdit(NcProgGroupBox, "NcProgNoEdit", QRect(88, 16, kWideEditWidth, 20), Qt::AlignLeft);
    MakeLabel(NcProgGroupBox, "NcZMoveDistanceLabel", QStringLiteral("Z軸移動距離"), 16, 46,
              QStringLiteral("初期Z軸下降距離"));
    NcZMoveDistanceJvEdit =
        MakeNumericEdit(NcProgGroupBox, "NcZMoveDistanceJvEdit", 88, 38, kWideEditWidth);
    MakeLabel(NcProgGroupBox, "NcMoveSpeedLabel", QStringLiteral("加工送り速度"), 16, 68,
              QStringLiteral("送りｵｰﾊﾞｰﾗｲﾄﾞ値"));
    NcMoveSpeedJvEdit = MakeNumericEdit(NcProgGroupBox, "NcMoveSpeedJvEdit", 88, 60, kWideEditWidth);
    MakeLabel(NcProgGroupBox, "NcRoundSpeedLabel", QStringLiteral("主軸回転数"), 16, 90,
              QStringLiteral("主軸ｵｰﾊﾞｰﾗｲﾄﾞ値"));
    NcRoundSpeedJvEdit = MakeNumericEdit(NcProgGroupBox, "NcRoundSpeedJvEdit", 88, 82, kWideEditWidth);
    MakeLabel(NcProgGroupBox, "NcRapidSpeedLabel", QStringLiteral("早送り速度"), 16, 112,
              QStringLiteral("推定加工時間の計算に使う早送りの速さ (毎分)"));
    NcRapidSpeedJvEdit = MakeNumericEdit(NcProgGroupBox, "NcRapidSpeedJvEdit", 88, 104, kWideEditWidth);

    DefaultConfigButton = MakeButton(this, "DefaultConfigButton", QStringLiteral("ﾃﾞﾌｫﾙﾄ(&D)"), 152);
    OkConfigButton = MakeButton(this, "OkConfigButton", QStringLiteral("OK(&O)"), 232);
    CancelConfigButton = MakeButton(this, "CancelConfigButton", QStringLiteral("ｷｬﾝｾﾙ(&C)"), 312);

    for (QGroupBox* group :
         {FontWorkGroupBox, FontBmpGroupBox, OutlineBmpGroupBox, NcPosGroupBox, NcProgGroupBox})
        ClearGroupCaption(group, group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    ClearGroupCaption(CurveRadioGroup,
                      {TxtCurveNoneRadioButton, TxtCurve3PointRadioButton, TxtCurveSplineRadioButton,
                       TxtCurveToleranceRadioButton, TxtCurveToleranceJvEdit});

    // Focus: the page control, the controls of the page shown in the order of their rows,
    // then Cancel, OK and Default.
    const std::vector<QWidget*> focusOrder = {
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
        CancelConfigButton,
        OkConfigButton,
        DefaultConfigButton,
    };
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

void TConfigForm::BindControls() {
    // The one place where a setting meets its control; everything else walks the table.
    const std::map<std::string_view, Binding> controls = {
        {"FontWorkX", {.edit = FontWorkXJvEdit}},
        {"FontWorkY", {.edit = FontWorkYJvEdit}},
        {"FontBmpBgColor", {.color = FontBmpBgJvColorComboBox}},
        {"OutlineBmpLineColor", {.color = OutlineBmpLineJvColorComboBox}},
        {"OutlineBmpBgColor", {.color = OutlineBmpBgJvColorComboBox}},
        {"OutlineBmpLineWidth", {.edit = OutlineBmpLineWidthJvEdit}},
        {"TxtCurveKind",
         {.radios = {TxtCurveNoneRadioButton, TxtCurve3PointRadioButton, TxtCurveSplineRadioButton,
                     TxtCurveToleranceRadioButton}}},
        {"TxtSplineDivNum", {.edit = TxtSplineDivNumJvEdit}},
        {"TxtCurveTolerance", {.edit = TxtCurveToleranceJvEdit}},
        {"TxtVertical", {.check = TxtVerticalCheckBox}},
        {"NcOutputPosKind", {.radios = {NcOutputAllRadioButton, NcOutputDiffRadioButton}}},
        {"NcCenterWork", {.check = NcCenterWorkCheckBox}},
        {"NcOriginToX", {.edit = NcOriginToXJvEdit}},
        {"NcOriginToY", {.edit = NcOriginToYJvEdit}},
        {"NcProgNo", {.edit = NcProgNoEdit}},
        {"NcZMoveDistance", {.edit = NcZMoveDistanceJvEdit}},
        {"NcMoveSpeed", {.edit = NcMoveSpeedJvEdit}},
        {"NcRoundSpeed", {.edit = NcRoundSpeedJvEdit}},
        {"NcRapidSpeed", {.edit = NcRapidSpeedJvEdit}},
    };
    bindings_.clear();
    for (const SettingDef& def : kSettingDefs) {
        const auto found = controls.find(def.field);
        if (found == controls.end()) {
            // A row without a control of its own keeps its committed value, and the stages
            // read that.
            bindings_.push_back(Binding{.def = &def});
            continue;
        }
        Binding binding = found->second;
        binding.def = &def;
        const bool fits = (def.kind == SettingKind::Integer && binding.edit) ||
                          (def.kind == SettingKind::Real && binding.edit) ||
                          (def.kind == SettingKind::Text && binding.edit) ||
                          (def.kind == SettingKind::Color && binding.color) ||
                          (def.kind == SettingKind::Boolean && binding.check) ||
                          (def.kind == SettingKind::Choice && !binding.radios.empty());
        if (!fits) throw std::logic_error(std::string("wrong control for setting ") + def.field);
        bindings_.push_back(std::move(binding));
    }
}

QWidget* TConfigForm::PageWidget(SettingPage page) const {
    switch (page) {
    case SettingPage::Font: return FontConfigTabSheet;
    case SettingPage::Outline: return OutlineConfigTabSheet;
    case SettingPage::Txt: return TxtConfigTabSheet;
    case SettingPage::Nc: return NcConfigTabSheet;
    case SettingPage::Tool: return nullptr;
    }
    return nullptr;
}

std::optional<SettingPage> TConfigForm::PageOf(const QWidget* page) const {
    if (page == nullptr) return std::nullopt;
    for (SettingPage candidate : kSettingPages)
        if (PageWidget(candidate) == page) return candidate;
    return std::nullopt;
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
    for (const Binding& binding : bindings_) {
        const SettingDef& def = *binding.def;
        if (def.page != *which) continue;
        if (stop && RowIndex(def) >= *stop) return false;
        if (!binding.Bound()) {
            AfterRow(def);
            continue;
        }
        switch (def.kind) {
        case SettingKind::Integer:
            binding.edit->setText(QString::number(IntField(settings, def)));
            break;
        case SettingKind::Text:
            binding.edit->setText(QString::fromStdString(TextField(settings, def)));
            break;
        case SettingKind::Color: binding.color->SetColor(IntField(settings, def)); break;
        case SettingKind::Boolean: binding.check->setChecked(BoolField(settings, def)); break;
        case SettingKind::Real:
            binding.edit->setText(QString::fromStdString(RealText(RealField(settings, def))));
            break;
        case SettingKind::Choice: {
            const auto index = static_cast<size_t>(IntField(settings, def) - 1);
            if (index < binding.radios.size()) binding.radios[index]->setChecked(true);
            break;
        }
        }
        AfterRow(def);
    }
    return true;
}

bool TConfigForm::LoadSettings() {
    const ProfileFile file = ProfileFile::Load(iniPath_);
    for (SettingPage page : kSettingPages) {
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
    for (const Binding& binding : bindings_) {
        const SettingDef& def = *binding.def;
        if (!binding.Bound()) continue;
        switch (def.kind) {
        case SettingKind::Integer:
            IntField(settings, def) = StrToInt(binding.edit->text().toStdString());
            break;
        case SettingKind::Real: {
            const std::string text = binding.edit->text().toStdString();
            const std::optional<double> value = ReadRealText(text);
            // The tolerance is the one real; "not an integer" would tell the user the wrong thing.
            if (!value) throw std::runtime_error(Message(Msg::ToleranceNotPositive));
            RealField(settings, def) = *value;
            break;
        }
        case SettingKind::Text: TextField(settings, def) = binding.edit->text().toStdString(); break;
        case SettingKind::Color: IntField(settings, def) = binding.color->Color(); break;
        case SettingKind::Boolean: BoolField(settings, def) = binding.check->isChecked(); break;
        case SettingKind::Choice: {
            const auto checked =
                std::find_if(binding.radios.begin(), binding.radios.end(),
                             [](const QRadioButton* radio) { return radio->isChecked(); });
            if (checked == binding.radios.end()) FatalError();
            IntField(settings, def) = static_cast<int32_t>(checked - binding.radios.begin()) + 1;
            break;
        }
        }
        AfterRow(def);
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
    if (!CurrentPrompts().Confirm(this, QStringLiteral("確認"), ShownMessage(Msg::ConfirmDefaults)))
        return;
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

const TConfigForm::Binding& TConfigForm::BindingOf(const SettingDef& def) const {
    // The bindings follow the table row for row.
    return bindings_.at(RowIndex(def));
}

std::string TConfigForm::Text(const SettingDef& def) const {
    if (!BindingOf(def).Bound()) return ControlValues(settings).Text(def);
    return BindingOf(def).edit->text().toStdString();
}

Color TConfigForm::SelectedColor(const SettingDef& def) const {
    if (!BindingOf(def).Bound()) return ControlValues(settings).SelectedColor(def);
    return BindingOf(def).color->Color();
}

bool TConfigForm::Checked(const SettingDef& def) const {
    if (!BindingOf(def).Bound()) return ControlValues(settings).Checked(def);
    return BindingOf(def).check->isChecked();
}

bool TConfigForm::Selected(const SettingDef& def, int32_t value) const {
    if (!BindingOf(def).Bound()) return ControlValues(settings).Selected(def, value);
    const std::vector<QRadioButton*>& radios = BindingOf(def).radios;
    if (value < 1 || value > static_cast<int32_t>(radios.size())) return false;
    return radios[static_cast<std::size_t>(value - 1)]->isChecked();
}

}  // namespace tracemill
