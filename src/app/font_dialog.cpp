#include "app/font_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QRawFont>
#include <QStringListModel>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "app/render.h"
#include "platform/hershey_font.h"
#include "settings/colors.h"

namespace tracemill {
namespace {

// The sixteen classic text colours are the first sixteen of the pickers' list; here they go by
// the names a Japanese desktop gives them.
constexpr std::array<const char*, 16> kTextColorNames{
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "黒"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "栗色"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "緑"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "オリーブ"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "紺"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "紫"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "青緑"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "灰色"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "銀色"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "赤"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "ライム"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "黄"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "青"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "赤紫"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "水色"),
    QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "白"),
};
static_assert(kTextColorNames.size() <= kPickerColors.size());

const char* const kCustomColorName = QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "カスタム");
const char* const kStrokeFontCaption = QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "一筆書き(&H):");
const char* const kNoStrokeFontName = QT_TRANSLATE_NOOP("tracemill::FontColorDialog", "使わない");
const char* const kLatinSample = "AaBbYyZz";
const char* const kJapaneseSample = "漢字かなカナ";

constexpr FontColorDialog::StyleTraits kUprightNormal{};

bool IsJapaneseLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xFF66 && u <= 0xFF9D);
}

bool IsLatinLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// How far a style is from the one asked for: a different slant weighs most, then weight, then
// width. Smaller is nearer.
auto Distance(const FontColorDialog::StyleTraits& style, const FontColorDialog::StyleTraits& wanted) {
    return std::make_tuple(style.slanted != wanted.slanted, std::abs(style.weight - wanted.weight),
                           std::abs(style.widthClass - wanted.widthClass));
}

// Width classes live in the font's OS/2 table; the font database does not tell them.
int WidthClassOf(const QFont& font) {
    const QByteArray os2 = QRawFont::fromFont(font).fontTable("OS/2");
    if (os2.size() < 8) return kUprightNormal.widthClass;
    const int width = (static_cast<unsigned char>(os2[6]) << 8) | static_cast<unsigned char>(os2[7]);
    return width >= 1 && width <= 9 ? width : kUprightNormal.widthClass;
}

QIcon Swatch(const QColor& color) {
    QPixmap swatch(24, 12);
    swatch.fill(color);
    return QIcon(swatch);
}

bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Qt's chooser is a dialog of its own: it closes itself on Esc, and on Enter in its lists.
// Inside this dialog it is only a part, so whatever would close it answers the whole dialog.
class EmbeddedChooser : public QFontDialog {
public:
    EmbeddedChooser(const QFont& initial, QDialog* owner) : QFontDialog(initial, owner), owner_(owner) {
        setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        setWindowFlags(Qt::Widget);
        // A grip in the middle of the larger dialog would resize nothing.
        setSizeGripEnabled(false);
    }

    void done(int result) override { owner_->done(result); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Enter in the size field, the effects or the sample goes on to the whole dialog, whose
        // default button is OK; the chooser itself would swallow it.
        if (IsEnter(event)) {
            event->ignore();
            return;
        }
        QFontDialog::keyPressEvent(event);
    }

private:
    QDialog* owner_;
};

}  // namespace

FontColorDialog::StyleTraits FontColorDialog::TraitsOf(const QString& family, const QString& style) {
    const QFont font = QFontDatabase::font(family, style, 12);
    StyleTraits traits;
    traits.slanted = font.style() != QFont::StyleNormal;
    traits.weight = font.weight();
    traits.widthClass = WidthClassOf(font);
    return traits;
}

QString FontColorDialog::SampleText(const QString& chooserSample) {
    QString text = chooserSample;
    if (std::none_of(text.begin(), text.end(), IsLatinLetter))
        text =
            QString::fromUtf8(kLatinSample) + (text.isEmpty() ? QString() : QStringLiteral(" ") + text);
    if (std::none_of(text.begin(), text.end(), IsJapaneseLetter))
        text += QStringLiteral(" ") + QString::fromUtf8(kJapaneseSample);
    return text;
}

FontColorDialog::FontColorDialog(QWidget* parent, const QFont& initial, const QColor& initialColor,
                                 const QString& initialStrokeFile)
    : QDialog(parent) {
    setWindowTitle(tr("フォント"));
    chooser_ = new EmbeddedChooser(initial, this);
    chooser_->setCurrentFont(initial);
    FindChooserParts();

    colors_ = new QComboBox(this);
    colors_->setIconSize(QSize(24, 12));
    int selected = -1;
    for (std::size_t i = 0; i < kTextColorNames.size(); ++i) {
        const QColor color = ToQColor(kPickerColors[i].value);
        colors_->addItem(Swatch(color), tr(kTextColorNames[i]), color);
        if (color.rgb() == initialColor.rgb()) selected = static_cast<int>(i);
    }
    if (selected < 0) {
        // A window-text colour of the desktop's own that is none of the sixteen.
        colors_->insertItem(0, Swatch(initialColor), tr(kCustomColorName), initialColor);
        selected = 0;
    }
    colors_->setCurrentIndex(selected);
    auto* colorLabel = new QLabel(tr("色(&C):"), this);
    colorLabel->setBuddy(colors_);

    // Single-stroke fonts are no fonts of the system's: they are offered beside its own.
    strokeFonts_ = new QComboBox(this);
    strokeFonts_->addItem(tr(kNoStrokeFontName), QString());
    for (const std::string& file : HersheyFontFiles()) {
        const QString path = QString::fromStdString(file);
        strokeFonts_->addItem(QFileInfo(path).completeBaseName(), path);
    }
    if (!initialStrokeFile.isEmpty() && strokeFonts_->findData(initialStrokeFile) < 0)
        strokeFonts_->addItem(QFileInfo(initialStrokeFile).completeBaseName(), initialStrokeFile);
    strokeFonts_->setCurrentIndex(std::max(0, strokeFonts_->findData(initialStrokeFile)));
    auto* strokeLabel = new QLabel(tr(kStrokeFontCaption), this);
    strokeLabel->setBuddy(strokeFonts_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colors_);
    colorRow->addSpacing(16);
    colorRow->addWidget(strokeLabel);
    colorRow->addWidget(strokeFonts_);
    colorRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooser_);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);

    // The initial font's own style is what the user has asked for so far; a font given without
    // a style is upright and of normal weight.
    wanted_.slanted = initial.style() != QFont::StyleNormal;
    wanted_.weight = initial.weight();
    if (familyList_ && styleList_) {
        // Connected after the chooser's own handlers, so these run once it has refilled the
        // style list.
        connect(familyList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { FamilyChanged(); });
        connect(styleList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { StyleChanged(); });
        FamilyChanged();
    }
    if (writingSystemBox_)
        connect(writingSystemBox_, &QComboBox::activated, this, [this] { RefreshSample(); });
    connect(colors_, &QComboBox::currentIndexChanged, this, [this] { ColorChanged(); });
    RefreshSample();
    ColorChanged();
}

void FontColorDialog::FindChooserParts() {
    // The chooser keeps its parts private. Its family and style fields are read-only and hand
    // the focus to their lists; the sample is the field in the sample group.
    std::vector<QListView*> fieldLists;
    for (QLineEdit* edit : chooser_->findChildren<QLineEdit*>()) {
        if (auto* list = qobject_cast<QListView*>(edit->focusProxy()))
            fieldLists.push_back(list);
        else if (qobject_cast<QGroupBox*>(edit->parentWidget()))
            sampleEdit_ = edit;
        else if (!edit->isReadOnly())
            sizeEdit_ = edit;
    }
    if (fieldLists.size() >= 2) {
        familyList_ = fieldLists[0];
        styleList_ = fieldLists[1];
    }
    writingSystemBox_ = chooser_->findChild<QComboBox*>();
    // Qt's own text as Qt's translation gives it; named through a variable, so that the
    // program's translation file does not take it for one of the program's texts.
    const char* const chooserContext = "QFontDialog";
    const QString strikeOutText = QCoreApplication::translate(chooserContext, "Stri&keout");
    for (QCheckBox* box : chooser_->findChildren<QCheckBox*>()) {
        if (box->text() == strikeOutText)
            strikeOut_ = box;
        else
            underline_ = box;
    }
}

QString FontColorDialog::CurrentFamily() const {
    return familyList_ ? familyList_->currentIndex().data().toString() : QString();
}

QString FontColorDialog::CurrentStyle() const {
    return styleList_ ? styleList_->currentIndex().data().toString() : QString();
}

void FontColorDialog::FamilyChanged() {
    const QString family = CurrentFamily();
    auto* model = qobject_cast<QStringListModel*>(styleList_->model());
    if (family.isEmpty() || !model || adjusting_) return;
    adjusting_ = true;
    // The chooser lists a family's styles in the database's order and, when the family has no
    // style of the name chosen before, selects the first: Oblique for some families. The
    // upright normal style comes first here, and the one selected is the nearest to the style
    // asked for.
    struct Entry {
        QString name;
        StyleTraits traits;
    };
    std::vector<Entry> entries;
    for (const QString& style : model->stringList()) entries.push_back({style, TraitsOf(family, style)});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return Distance(a.traits, kUprightNormal) < Distance(b.traits, kUprightNormal);
    });
    QStringList sorted;
    int best = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        sorted << entries[i].name;
        if (best < 0 || Distance(entries[i].traits, wanted_) < Distance(entries[best].traits, wanted_))
            best = static_cast<int>(i);
    }
    if (!sorted.isEmpty()) {
        model->setStringList(sorted);
        styleList_->setCurrentIndex(model->index(best));
    }
    shownFamily_ = family;
    adjusting_ = false;
}

void FontColorDialog::StyleChanged() {
    // A style picked within the family shown is the user's wish; the chooser's own selection
    // while it refills the list for another family is not.
    if (adjusting_ || CurrentFamily() != shownFamily_) return;
    const QString style = CurrentStyle();
    if (!style.isEmpty()) wanted_ = TraitsOf(shownFamily_, style);
}

void FontColorDialog::RefreshSample() {
    if (sampleEdit_) sampleEdit_->setText(SampleText(sampleEdit_->text()));
}

void FontColorDialog::ColorChanged() {
    if (!sampleEdit_) return;
    QPalette palette = sampleEdit_->palette();
    palette.setColor(QPalette::Text, colors_->currentData().value<QColor>());
    sampleEdit_->setPalette(palette);
}

FontChoice FontColorDialog::Choice() const {
    return FontChoice{chooser_->currentFont(), colors_->currentData().value<QColor>(),
                      strokeFonts_->currentData().toString()};
}

}  // namespace tracemill
