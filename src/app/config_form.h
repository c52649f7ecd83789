// The options dialog. Its controls hold the live values that the stages read at the moment
// they need them; Settings is the committed record that the settings file stores.
#pragma once

#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/setting_controls.h"
#include "settings/live_values.h"
#include "settings/setting_options.h"
#include "settings/settings.h"

class QCheckBox;
class QCloseEvent;
class QFormLayout;
class QKeyEvent;
class QResizeEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace tracemill {

class ColorComboBox;
class TMainForm;

// The controls are the live values: the stages read them through LiveValues.
class TConfigForm : public QDialog, public LiveValues {
    Q_OBJECT
public:
    // Builds the controls, puts in the defaults, then loads the settings file at iniPath or
    // creates it (SettingsWriteError when it cannot be written).
    TConfigForm(TMainForm* mainForm, std::filesystem::path iniPath, QWidget* parent = nullptr);

    // Where the dialog is put when it is built, and opens when there is no room beside the
    // main window.
    static constexpr QPoint kHomePosition{196, 105};

    Settings settings;  // the committed record

    bool SetPageDefaults(QWidget* page);
    bool ShowPageSettings(QWidget* page);
    bool LoadSettings();
    bool SaveSettings();

    void OkConfigButtonClick();
    void CancelConfigButtonClick();
    void DefaultConfigButtonClick();
    void NcCenterWorkCheckBoxClick();

    // Live values, read from the controls at the moment of the call.
    std::string Text(const SettingDef& def) const override;
    Color SelectedColor(const SettingDef& def) const override;
    bool Checked(const SettingDef& def) const override;
    bool Selected(const SettingDef& def, int32_t value) const override;

    const std::filesystem::path& IniPath() const { return iniPath_; }

    // Puts values into the controls as a user would type them (a job opened); a row without a
    // control of its own takes the value into the settings in force, when it can be read.
    void ApplySettingChange(const SettingChange& change);

    // The page of the dialog that holds a group of settings, and back (nullopt for a widget
    // that is none of the four pages).
    QWidget* PageWidget(SettingPage page) const;
    std::optional<SettingPage> PageOf(const QWidget* page) const;
    // The control that holds a row's live value (the first radio button of a group).
    QWidget* ControlOf(const SettingDef& def) const;

    // Controls.
    QWidget* ConfigUpperPanel = nullptr;
    QTabWidget* ConfigPageControl = nullptr;
    QWidget* FontConfigTabSheet = nullptr;
    QWidget* OutlineConfigTabSheet = nullptr;
    QWidget* TxtConfigTabSheet = nullptr;
    QWidget* NcConfigTabSheet = nullptr;
    QPushButton* DefaultConfigButton = nullptr;
    QPushButton* OkConfigButton = nullptr;
    QPushButton* CancelConfigButton = nullptr;
    QLineEdit* FontWorkXJvEdit = nullptr;
    QLineEdit* FontWorkYJvEdit = nullptr;
    ColorComboBox* FontBmpBgJvColorComboBox = nullptr;
    ColorComboBox* OutlineBmpLineJvColorComboBox = nullptr;
    ColorComboBox* OutlineBmpBgJvColorComboBox = nullptr;
    QLineEdit* OutlineBmpLineWidthJvEdit = nullptr;
    QRadioButton* TxtCurveNoneRadioButton = nullptr;
    QRadioButton* TxtCurve3PointRadioButton = nullptr;
    QRadioButton* TxtCurveSplineRadioButton = nullptr;
    QRadioButton* TxtCurveToleranceRadioButton = nullptr;
    QRadioButton* TxtCurveArcRadioButton = nullptr;
    QLineEdit* TxtSplineDivNumJvEdit = nullptr;
    QLineEdit* TxtCurveToleranceJvEdit = nullptr;
    QCheckBox* TxtVerticalCheckBox = nullptr;
    QRadioButton* NcOutputAllRadioButton = nullptr;
    QRadioButton* NcOutputDiffRadioButton = nullptr;
    QCheckBox* NcCenterWorkCheckBox = nullptr;
    QLineEdit* NcOriginToXJvEdit = nullptr;
    QLineEdit* NcOriginToYJvEdit = nullptr;
    QLineEdit* NcProgNoEdit = nullptr;
    QLineEdit* NcZMoveDistanceJvEdit = nullptr;
    QLineEdit* NcMoveSpeedJvEdit = nullptr;
    QLineEdit* NcRoundSpeedJvEdit = nullptr;
    QLineEdit* NcRapidSpeedJvEdit = nullptr;

    QGroupBox* FontWorkGroupBox = nullptr;
    QGroupBox* FontBmpGroupBox = nullptr;
    QGroupBox* OutlineBmpGroupBox = nullptr;
    QGroupBox* CurveRadioGroup = nullptr;
    QGroupBox* NcPosGroupBox = nullptr;
    QGroupBox* NcProgGroupBox = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void reject() override;

private:
    // A page of the dialog and the section of the settings it shows; `added` lays out the rows
    // the dialog has no place of its own for.
    struct Page {
        SettingPage page;
        QWidget* widget = nullptr;
        QFormLayout* added = nullptr;
    };

    // Ties a hand-placed control to its row (RowControl::Bind) and gives it back.
    template <class Field, class Control>
    Control* Place(Field Settings::*field, Control* control) {
        placed_.push_back(RowControl::Bind(field, control));
        return control;
    }
    void Place(int32_t Settings::*field, std::vector<QRadioButton*> radios) {
        placed_.push_back(RowControl::Bind(field, std::move(radios)));
    }
    // Puts the rows in table order and makes controls for the rows without one; gives the
    // made controls in focus order.
    std::vector<QWidget*> LayOutAddedRows();
    QFormLayout* AddedRowsLayout(const SettingDef& def);
    // The sections of the settings, in the order of their first page.
    std::vector<SettingPage> Sections() const;
    void BuildControls();
    void ApplyWorkAreaToMainForm();
    // Runs after a row has been copied either way; the window follows the work area as soon
    // as both of its values are known.
    void AfterRow(const SettingDef& def);
    [[noreturn]] void FatalError();

    TMainForm* mainForm_;
    std::filesystem::path iniPath_;
    std::vector<Page> pages_;
    std::vector<RowControl> placed_;  // while the controls are built
    std::vector<RowControl> rows_;    // one per row of the settings table, in its order
};

}  // namespace tracemill
