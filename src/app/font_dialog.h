// The font dialog: Qt's font chooser with a colour box below it, answered as one dialog.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>

#include "app/prompts.h"

class QCheckBox;
class QComboBox;
class QFontDialog;
class QLineEdit;
class QListView;

namespace tracemill {

class FontColorDialog : public QDialog {
    Q_OBJECT
public:
    FontColorDialog(QWidget* parent, const QFont& initial, const QColor& initialColor,
                    const QString& initialStrokeFile = {});

    FontChoice Choice() const;

    // The chooser's parts, as the user reaches them.
    QFontDialog* Chooser() const { return chooser_; }
    QListView* FamilyList() const { return familyList_; }
    QListView* StyleList() const { return styleList_; }
    QLineEdit* SizeEdit() const { return sizeEdit_; }
    QLineEdit* SampleEdit() const { return sampleEdit_; }
    QComboBox* WritingSystemBox() const { return writingSystemBox_; }
    QComboBox* ColorBox() const { return colors_; }
    QCheckBox* StrikeOutBox() const { return strikeOut_; }
    QCheckBox* UnderlineBox() const { return underline_; }
    // The single-stroke fonts: none first, then each of the system's Hershey fonts by name,
    // its file as the item's data.
    QComboBox* StrokeFontBox() const { return strokeFonts_; }

    // The sample shows Latin and Japanese letters alike, whatever the chooser's own sample is.
    static QString SampleText(const QString& chooserSample);

    // What a style of a family is: slanted or not, its weight and its width class (1..9, 5 is
    // normal). A style the database does not know counts as upright and normal.
    struct StyleTraits {
        bool slanted = false;
        int weight = QFont::Normal;
        int widthClass = 5;
    };
    static StyleTraits TraitsOf(const QString& family, const QString& style);

private:
    void FindChooserParts();
    void FamilyChanged();
    void StyleChanged();
    void ColorChanged();
    void RefreshSample();
    QString CurrentFamily() const;
    QString CurrentStyle() const;

    QFontDialog* chooser_ = nullptr;
    QListView* familyList_ = nullptr;
    QListView* styleList_ = nullptr;
    QLineEdit* sizeEdit_ = nullptr;
    QLineEdit* sampleEdit_ = nullptr;
    QComboBox* writingSystemBox_ = nullptr;
    QCheckBox* strikeOut_ = nullptr;
    QCheckBox* underline_ = nullptr;
    QComboBox* colors_ = nullptr;
    QComboBox* strokeFonts_ = nullptr;

    // The style the user asked for last (the initial font's until they pick one); a family
    // change selects the new family's style nearest to it.
    StyleTraits wanted_;
    QString shownFamily_;
    bool adjusting_ = false;
};

}  // namespace tracemill
