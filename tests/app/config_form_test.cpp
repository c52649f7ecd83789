// The options dialog against a real main window and a settings file in a temporary folder.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/main_form.h"
#include "app/paint_box.h"
#include "app/prompts.h"
#include "app/color_combo_box.h"
#include "settings/colors.h"
#include "app/config_form.h"
#include "app/setting_controls.h"
#include "settings/profile_file.h"
#include "settings/stage_inputs.h"
#include "support/temp_folder.h"
#include "window_test_support.h"

using namespace tracemill;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

namespace {

// The file's section and key lines in their order, blank lines and line ends left out.
QStringList NonBlankLines(const std::filesystem::path& path) {
    QStringList lines;
    // Splitting at the line feed leaves the carriage return of a CRLF line on the piece, and
    // trimming takes it off. A file with either kind of line end therefore gives the same list.
    for (const QString& line : QString::fromStdString(ReadBytes(path)).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines << trimmed;
    }
    return lines;
}

// All fields as one readable line, so that a comparison shows which one differs.
QString Describe(const Settings& settings) {
    QStringList parts;
    for (const SettingDef& def : kSettingDefs) {
        QString value;
        // Each row holds a pointer to its member of Settings, and the visit picks the text form by
        // the member's type. Strings go in as they are, doubles with QString::number's six
        // significant digits, so 0.01 stays "0.01", and booleans and integers as whole numbers, so
        // true gives 1.
        std::visit(
            [&](auto member) {
                const auto& field = settings.*member;
                using T = std::decay_t<decltype(field)>;
                if constexpr (std::is_same_v<T, std::string>)
                    value = QString::fromStdString(field);
                else if constexpr (std::is_same_v<T, double>)
                    value = QString::number(field);
                else
                    value = QString::number(static_cast<int64_t>(field));
            },
            def.member);
        parts << QString::fromLatin1(def.field) + QLatin1Char('=') + value;
    }
    return parts.join(QLatin1Char(' '));
}

// Loads the file afresh on each call, so it tells what is on disk and not what a dialog holds. A
// key that is absent gives "<missing>", which keeps it apart from a key with an empty value such
// as "Height=".
QString FileValue(const std::filesystem::path& path, const char* section, const char* key) {
    const auto value = ProfileFile::Load(path).ReadString(section, key);
    return value ? QString::fromStdString(*value) : QStringLiteral("<missing>");
}

// Runs a handler the way the message loop would and gives the message of what escaped it.
template <class Handler>
QString Escaped(Handler&& handler) {
    // An empty result means that nothing was thrown. Only exceptions derived from std::exception
    // are turned into text; another type would pass through and end the test.
    try {
        handler();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// The file a first start writes, in its exact order of sections and keys. Colours stand as decimal
// numbers, so 16777215 is 0xFFFFFF, white. A row added to the settings file needs its line here at
// the same place, or the tests that compare the whole file fail.
const QStringList kDefaultFileLines = {
    "[font]",
    "WorkX=450",
    "WorkY=150",
    "BmpBgColor=16777215",
    "[outline]",
    "BmpLineColor=0",
    "BmpBgColor=16777215",
    "BmpLineWidth=1",
    "[txt]",
    "CurveKind=3",
    "SplineDivNum=5",
    "CurveTolerance=0.01",
    "Vertical=0",
    "Lines=0",
    "LineSpacing=1.2",
    "Align=1",
    "Tracking=0",
    "Kerning=0",
    "Height=",
    "HeightOf=1",
    "ArcRadius=0",
    "ArcSide=1",
    "ArcAngle=",
    "Mirror=0",
    "Rotate=0",
    "[nc]",
    "OutputPosKind=2",
    "CenterWork=1",
    "OriginToX=0",
    "OriginToY=0",
    "ProgNo=O1321",
    "ZMoveDistance=50",
    "MoveSpeed=900",
    "RoundSpeed=9000",
    "RapidSpeed=5000",
    "MachineKind=1",
    "UnitKind=1",
    "OrderKind=1",
    "[tool]",
    "Kind=1",
    "Diameter=1",
    "Angle=90",
    "Tip=0",
    "PlungeFeed=300",
    "Operation=1",
    "Depth=1",
    "StepDown=1",
    "StepOver=40",
    "TabCount=0",
    "TabWidth=2",
    "TabHeight=0.5",
    "Finish=0",
    "Entry=1",
    "ClearMargin=0",
    "[window]",
    "Language=1",
};

}  // namespace

// Each test works on a fresh folder, recording prompts and main window, which init makes and
// cleanup takes down. The dialog comes from Open, and a second Open within a test plays a restart:
// what the first dialog held is gone, and the new one knows only what the file says. The main
// window lives on across it, so its paint area shows what the newest dialog did to it.
class ConfigFormTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempFolder> dir_;
    // Only a path; init does not create the file. Tests write it before Open to set what is
    // loaded, or point it elsewhere to make writing fail.
    std::filesystem::path ini_;
    std::unique_ptr<testing::RecordingPrompts> prompts_;
    std::unique_ptr<TMainForm> main_;
    std::unique_ptr<TConfigForm> form_;

    // Destroys the old dialog before the new one reads the file, then makes the new one known to
    // the main window. A reference from an earlier Open is dead after this call, so a test that
    // reopens must go on with the new one.
    TConfigForm& Open() {
        form_.reset();
        form_ = std::make_unique<TConfigForm>(main_.get(), ini_);
        main_->SetConfigForm(form_.get());
        return *form_;
    }
    // The size of the main window's paint box, by which the tests see that a work area from the
    // dialog has reached the window.
    QSize PaintArea() const { return main_->FontPaintBox->size(); }

private slots:
    // Qt Test runs this before each test function and again for each data row, so no row sees the
    // file or the prompts of the one before.
    void init() {
        dir_ = std::make_unique<TempFolder>();
        ini_ = *dir_ / "tracemill.ini";
        prompts_ = std::make_unique<testing::RecordingPrompts>();
        main_ = std::make_unique<TMainForm>();
    }
    void cleanup() {
        // Takes the dialog away from the main window before it is destroyed, so that no pointer to
        // a dead dialog stays behind. The dialog then goes before the main window it was built on,
        // and the folder goes last. The check covers an init that did not get as far as the main
        // window.
        if (main_) main_->SetConfigForm(nullptr);
        form_.reset();
        main_.reset();
        prompts_.reset();
        dir_.reset();
    }

    // No settings file exists at this point, so the constructor has to write one. The controls
    // must show the same values as the file and the settings, and the dialog itself stays hidden
    // until it is asked for.
    void firstStartCreatesTheFileFromTheDefaults() {
        TConfigForm& form = Open();
        QCOMPARE(NonBlankLines(ini_), kDefaultFileLines);
        QCOMPARE(Describe(form.settings), Describe(Settings{}));
        QCOMPARE(form.ConfigPageControl->currentWidget(), form.FontConfigTabSheet);
        QCOMPARE(PaintArea(), QSize(450, 150));
        QCOMPARE(form.FontWorkXJvEdit->text(), QStringLiteral("450"));
        QCOMPARE(form.FontBmpBgJvColorComboBox->currentText(), QStringLiteral("White"));
        QCOMPARE(form.OutlineBmpLineJvColorComboBox->currentText(), QStringLiteral("Black"));
        QVERIFY(form.TxtCurveSplineRadioButton->isChecked());
        QVERIFY(form.NcOutputDiffRadioButton->isChecked());
        QVERIFY(form.NcCenterWorkCheckBox->isChecked());
        QCOMPARE(form.NcProgNoEdit->text(), QStringLiteral("O1321"));
        QCOMPARE(form.NcRoundSpeedJvEdit->text(), QStringLiteral("9000"));
        QVERIFY(form.NcOriginToXJvEdit->isEnabled());
        QVERIFY(!form.isVisible());
    }

    void unwritableFileEscapesTheConstructor() {
        // A file where the folder should be makes the path unwritable, also for root.
        const auto blocker = ini_.parent_path() / "blocked";
        WriteBytes(blocker, "x");
        ini_ = blocker / "tracemill.ini";
        // Stays empty if the constructor throws nothing, and then the check of the ending fails.
        // Catching only SettingsWriteError lets any other exception fail the test as well.
        QString message;
        try {
            TConfigForm form(main_.get(), ini_);
        } catch (const SettingsWriteError& e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.endsWith(QStringLiteral(" に書き込めません")), qPrintable(message));
        QVERIFY(message.contains(QString::fromStdString(ini_.string())));
    }

    // A file with a single key is enough: WorkX becomes 600 and everything else, such as the
    // height of 150, comes from the defaults. Loading must not fill in the keys the file lacks, so
    // its bytes are compared with what was written.
    void loadingLeavesTheFileAndSizesTheWindow() {
        const std::string text = "[font]\r\nWorkX=600\r\n";
        WriteBytes(ini_, text);
        TConfigForm& form = Open();
        QCOMPARE(form.settings.FontWorkX, 600);
        QCOMPARE(form.FontWorkXJvEdit->text(), QStringLiteral("600"));
        QCOMPARE(PaintArea(), QSize(600, 150));
        Settings expected;
        expected.FontWorkX = 600;
        QCOMPARE(Describe(form.settings), Describe(expected));
        QCOMPARE(ReadBytes(ini_), text);
    }

    // The number keeps red in its lowest byte, so 255 is red, and 10789024 is 0xA4A0A0, medium
    // gray. A value that no entry has brings in one more entry, Custom, which makes 21. The last
    // row's value is 0x80000005 read as a signed number.
    void loadedColoursSelectTheirEntries_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("entries");
        QTest::newRow("red") << "255"
                             << "Red" << 20;
        QTest::newRow("medium gray, the last entry") << "10789024"
                                                     << "Medium gray" << 20;
        QTest::newRow("unnamed value") << "100"
                                       << "Custom" << 21;
        QTest::newRow("value with the top byte set") << "-2147483643"
                                                     << "Custom" << 21;
    }
    void loadedColoursSelectTheirEntries() {
        QFETCH(QString, stored);
        QFETCH(QString, entry);
        QFETCH(int, entries);
        WriteBytes(ini_, "[outline]\nBmpLineColor=" + stored.toStdString() + "\n");
        TConfigForm& form = Open();
        QCOMPARE(form.OutlineBmpLineJvColorComboBox->currentText(), entry);
        QCOMPARE(form.OutlineBmpLineJvColorComboBox->count(), entries);
        // The value read back must be the stored number itself, also when Custom stands for it, so
        // the Custom entry has to carry the full number and not a near colour.
        QCOMPARE(ReadOutlineColors(form).line, stored.toInt());
        // The other pickers keep the twenty entries only.
        QCOMPARE(form.OutlineBmpBgJvColorComboBox->count(), 20);
    }

    // OK writes what the pickers hold, so a colour without a name lives on only if the Custom
    // entry gives back its own 100.
    void customColourSurvivesOk() {
        WriteBytes(ini_, "[font]\nBmpBgColor=100\n");
        TConfigForm& form = Open();
        QCOMPARE(form.FontBmpBgJvColorComboBox->currentText(), QStringLiteral("Custom"));
        form.OkConfigButtonClick();
        QCOMPARE(form.settings.FontBmpBgColor, 100);
        QCOMPARE(FileValue(ini_, "font", "BmpBgColor"), QStringLiteral("100"));
    }

    // The settings take the 7 as it was read, but filling the page stops at the row that cannot be
    // shown. The spline button keeps its start state, and the division count after it keeps 5
    // rather than the file's 9. OK then stores what the controls hold, so 3 and 5 replace 7 and 9
    // in the file.
    void outOfRangeCurveKindRefreshesOnlyPartOfThePage() {
        WriteBytes(ini_, "[txt]\nCurveKind=7\nSplineDivNum=9\n");
        TConfigForm& form = Open();
        QCOMPARE(form.settings.TxtCurveKind, 7);
        QVERIFY(form.TxtCurveSplineRadioButton->isChecked());
        QCOMPARE(form.TxtSplineDivNumJvEdit->text(), QStringLiteral("5"));
        QCOMPARE(form.ShowPageSettings(form.TxtConfigTabSheet), false);
        form.OkConfigButtonClick();
        QCOMPARE(FileValue(ini_, "txt", "CurveKind"), QStringLiteral("3"));
        QCOMPARE(FileValue(ini_, "txt", "SplineDivNum"), QStringLiteral("5"));
    }

    // OutputPosKind comes first among the nc rows, so when 0 cannot be shown, the page's other
    // controls keep their start values. Settings and controls then differ: settings hold a
    // distance of 30 while the edit gives 50, and 50 is what the live reading returns and what OK
    // writes.
    void outOfRangeOutputKindLeavesTheRestOfTheNcPage() {
        WriteBytes(ini_,
                   "[nc]\nOutputPosKind=0\nCenterWork=0\nOriginToX=7\nProgNo=O9999\nZMoveDistance=30\n");
        TConfigForm& form = Open();
        QCOMPARE(form.settings.NcOutputPosKind, 0);
        QCOMPARE(form.settings.NcZMoveDistance, 30);
        QVERIFY(form.NcOutputDiffRadioButton->isChecked());
        QVERIFY(form.NcCenterWorkCheckBox->isChecked());
        QVERIFY(form.NcOriginToXJvEdit->isEnabled());
        QCOMPARE(form.NcOriginToXJvEdit->text(), QStringLiteral("0"));
        QCOMPARE(form.NcProgNoEdit->text(), QStringLiteral("O1321"));
        QCOMPARE(ReadZMoveDistanceText(form), std::string("50"));
        form.OkConfigButtonClick();
        QCOMPARE(FileValue(ini_, "nc", "OutputPosKind"), QStringLiteral("2"));
        QCOMPARE(FileValue(ini_, "nc", "ZMoveDistance"), QStringLiteral("50"));
        QCOMPARE(FileValue(ini_, "nc", "CenterWork"), QStringLiteral("1"));
    }

    // The work area's X is converted before anything is stored, so a bad text there leaves
    // settings, file and window as they were. The 1234 typed in a later field shows that OK does
    // not go on to the fields behind the bad one.
    void okWithTextInXChangesNothing() {
        TConfigForm& form = Open();
        form.show();
        const std::string before = ReadBytes(ini_);
        form.FontWorkXJvEdit->setText(QStringLiteral("abc"));
        form.NcMoveSpeedJvEdit->setText(QStringLiteral("1234"));
        // Through the real button: the message goes to the exception box.
        form.OkConfigButton->click();
        QCOMPARE(prompts_->Texts("exception"),
                 QStringList{QStringLiteral("'abc' は整数ではありません")});
        QCOMPARE(Describe(form.settings), Describe(Settings{}));
        QCOMPARE(ReadBytes(ini_), before);
        QVERIFY(form.isVisible());
        QCOMPARE(form.FontWorkXJvEdit->text(), QStringLiteral("abc"));
        QCOMPARE(PaintArea(), QSize(450, 150));
    }

    // OK goes through the fields in order and stores each as it goes. With "fast" in the spindle
    // speed, the width of 600, the line width of 2 and the feed of 1000 are already in the
    // settings and the window is resized, but the speed keeps 9000 and the file is not written. A
    // second OK with the text corrected writes all of them.
    void okStopsAtTheFirstBadFieldAfterResizing() {
        TConfigForm& form = Open();
        form.show();
        const std::string before = ReadBytes(ini_);
        form.FontWorkXJvEdit->setText(QStringLiteral("600"));
        form.OutlineBmpLineWidthJvEdit->setText(QStringLiteral("2"));
        form.NcMoveSpeedJvEdit->setText(QStringLiteral("1000"));
        form.NcRoundSpeedJvEdit->setText(QStringLiteral("fast"));
        QCOMPARE(Escaped([&] { form.OkConfigButtonClick(); }),
                 QStringLiteral("'fast' は整数ではありません"));
        QCOMPARE(PaintArea().width(), 600);
        QCOMPARE(form.settings.FontWorkX, 600);
        QCOMPARE(form.settings.OutlineBmpLineWidth, 2);
        QCOMPARE(form.settings.NcMoveSpeed, 1000);
        QCOMPARE(form.settings.NcRoundSpeed, 9000);
        QCOMPARE(ReadBytes(ini_), before);
        QVERIFY(form.isVisible());

        form.NcRoundSpeedJvEdit->setText(QStringLiteral("8000"));
        form.OkConfigButtonClick();
        QVERIFY(!form.isVisible());
        // Starts from the file of a first start and changes just the four edited lines, so a
        // change to any other line, or to the order, also fails.
        QStringList expected = kDefaultFileLines;
        expected.replace(expected.indexOf("WorkX=450"), "WorkX=600");
        expected.replace(expected.indexOf("BmpLineWidth=1"), "BmpLineWidth=2");
        expected.replace(expected.indexOf("MoveSpeed=900"), "MoveSpeed=1000");
        expected.replace(expected.indexOf("RoundSpeed=9000"), "RoundSpeed=8000");
        QCOMPARE(NonBlankLines(ini_), expected);
    }

    // The accepted forms are decimal and hex, the latter with $ or 0x, and blanks may stand in
    // front but not behind. Decimal numbers must fit a signed 32-bit integer, so 2147483648 is
    // refused, while hex may fill all 32 bits: 0xFFFFFFFF gives -1.
    void okConvertsNumbersLikeThePlatform_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("value");
        QTest::newRow("leading blank") << " 50" << true << 50;
        QTest::newRow("dollar hex") << "$10" << true << 16;
        QTest::newRow("0x hex, full 32-bit pattern") << "0xFFFFFFFF" << true << -1;
        QTest::newRow("negative") << "-7" << true << -7;
        QTest::newRow("trailing blank") << "50 " << false << 0;
        QTest::newRow("fraction") << "1.5" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("beyond 32 bits") << "2147483648" << false << 0;
        QTest::newRow("full-width digits") << "５０" << false << 0;
    }
    void okConvertsNumbersLikeThePlatform() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, value);
        TConfigForm& form = Open();
        form.show();
        form.NcZMoveDistanceJvEdit->setText(text);
        // The message has to quote the text just as typed, a trailing blank included. After a
        // refusal the setting keeps its 50 and the dialog stays open so that the user can correct
        // the field.
        const QString error = Escaped([&] { form.OkConfigButtonClick(); });
        if (accepted) {
            QCOMPARE(error, QString());
            QCOMPARE(form.settings.NcZMoveDistance, value);
            QCOMPARE(FileValue(ini_, "nc", "ZMoveDistance"), QString::number(value));
            QVERIFY(!form.isVisible());
        } else {
            QCOMPARE(error, QStringLiteral("'%1' は整数ではありません").arg(text));
            QCOMPARE(form.settings.NcZMoveDistance, 50);
            QVERIFY(form.isVisible());
        }
    }

    void okWithANewWorkAreaResizesTheWindow() {
        TConfigForm& form = Open();
        form.show();
        form.FontWorkXJvEdit->setText(QStringLiteral("600"));
        form.FontWorkYJvEdit->setText(QStringLiteral("200"));
        form.OkConfigButtonClick();
        QCOMPARE(PaintArea(), QSize(600, 200));
        QCOMPARE(FileValue(ini_, "font", "WorkX"), QStringLiteral("600"));
        QCOMPARE(FileValue(ini_, "font", "WorkY"), QStringLiteral("200"));
        QVERIFY(!form.isVisible());
    }

    void okWithExtremeWorkAreaKeepsTheValues() {
        // No range check: the values are kept and written even where no window can follow.
        TConfigForm& form = Open();
        form.FontWorkXJvEdit->setText(QStringLiteral("2147483647"));
        form.FontWorkYJvEdit->setText(QStringLiteral("-2147483648"));
        form.OkConfigButtonClick();
        QCOMPARE(form.settings.FontWorkX, 2147483647);
        // Written as a subtraction because 2147483648 does not fit an int: the plain negated
        // literal would have a wider type than the field, and QCOMPARE wants both sides to be of
        // one type.
        QCOMPARE(form.settings.FontWorkY, -2147483647 - 1);
        QCOMPARE(FileValue(ini_, "font", "WorkY"), QStringLiteral("-2147483648"));
    }

    void okThatCannotWriteKeepsTheNewValuesAndStaysOpen() {
        // The file gets a folder of its own, which can be swapped for a plain file later without
        // touching the temporary folder. The folder must exist before Open, because the first
        // start writes the file there.
        ini_ = ini_.parent_path() / "sub" / "tracemill.ini";
        std::filesystem::create_directory(ini_.parent_path());
        TConfigForm& form = Open();
        form.show();
        // Replace the folder by a file: from now on nothing can be written there.
        std::filesystem::remove_all(ini_.parent_path());
        WriteBytes(ini_.parent_path(), "x");
        form.FontWorkXJvEdit->setText(QStringLiteral("500"));
        form.NcRoundSpeedJvEdit->setText(QStringLiteral("1000"));
        // Writing the file is the last thing OK does before it hides the dialog. When it fails,
        // the new values are already in the settings and the window already has its new width, and
        // the dialog stays open with the error passed on.
        const QString error = Escaped([&] { form.OkConfigButtonClick(); });
        QCOMPARE(error, QString::fromStdString(ini_.string()) + QStringLiteral(" に書き込めません"));
        QCOMPARE(form.settings.FontWorkX, 500);
        QCOMPARE(form.settings.NcRoundSpeed, 1000);
        QCOMPARE(PaintArea().width(), 500);
        QVERIFY(form.isVisible());
    }

    // Cancel only hides the dialog and takes nothing back. The picker still says red, so reading
    // the live colours gives 0x0000FF, while settings and file keep 0. Showing the dialog again
    // brings up the same red, and only a dialog built anew from the file returns to black.
    void cancelKeepsTheLiveValueUntilTheNextStart() {
        TConfigForm& form = Open();
        form.show();
        const std::string before = ReadBytes(ini_);
        const int red = form.OutlineBmpLineJvColorComboBox->findText(QStringLiteral("Red"));
        form.OutlineBmpLineJvColorComboBox->setCurrentIndex(red);
        form.CancelConfigButton->click();
        QVERIFY(!form.isVisible());
        QCOMPARE(ReadOutlineColors(form).line, 0x0000FF);
        QCOMPARE(form.settings.OutlineBmpLineColor, 0);
        QCOMPARE(ReadBytes(ini_), before);
        form.show();
        QCOMPARE(form.OutlineBmpLineJvColorComboBox->currentText(), QStringLiteral("Red"));

        TConfigForm& restarted = Open();
        QCOMPARE(ReadOutlineColors(restarted).line, 0);
    }

    void defaultResetsOnlyTheShownPage_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("answered OK") << true;
        QTest::newRow("answered Cancel") << false;
    }
    // Values off their defaults stand on two pages while the nc page is the one shown. Answering
    // OK resets that page, both its settings and the text typed but not committed. The font page
    // keeps its WorkX of 600 and the typed 222, and the file is left alone either way.
    void defaultResetsOnlyTheShownPage() {
        QFETCH(bool, answer);
        WriteBytes(ini_, "[font]\nWorkX=600\n[nc]\nCenterWork=0\nProgNo=O7777\nMoveSpeed=1200\n");
        TConfigForm& form = Open();
        form.show();
        const std::string before = ReadBytes(ini_);
        form.FontWorkYJvEdit->setText(QStringLiteral("222"));  // typed, not committed
        form.NcRoundSpeedJvEdit->setText(QStringLiteral("5"));
        form.ConfigPageControl->setCurrentWidget(form.NcConfigTabSheet);
        prompts_->confirmAnswer = answer;
        form.DefaultConfigButton->click();

        QCOMPARE(prompts_->Texts("confirm"),
                 QStringList{QStringLiteral("確認|ﾃﾞﾌｫﾙﾄ値をｾｯﾄします。よろしいですか ?")});
        // WorkX is 600 after both answers, as it is not on the shown page. The three nc values of
        // the file are expected only after Cancel; after OK the fresh Settings object already has
        // the defaults.
        Settings expected;
        expected.FontWorkX = 600;
        if (!answer) {
            expected.NcCenterWork = false;
            expected.NcProgNo = "O7777";
            expected.NcMoveSpeed = 1200;
        }
        QCOMPARE(Describe(form.settings), Describe(expected));
        QCOMPARE(form.NcRoundSpeedJvEdit->text(), answer ? QStringLiteral("9000") : QStringLiteral("5"));
        QCOMPARE(form.NcProgNoEdit->text(), answer ? QStringLiteral("O1321") : QStringLiteral("O7777"));
        // The file says 0 and the default is on, so the box is checked exactly when the question
        // was answered with OK. The origin edits follow the box, which gives the same comparison.
        QCOMPARE(form.NcCenterWorkCheckBox->isChecked(), answer);
        QCOMPARE(form.NcOriginToYJvEdit->isEnabled(), answer);
        QCOMPARE(form.FontWorkYJvEdit->text(), QStringLiteral("222"));
        QCOMPARE(PaintArea(), QSize(600, 150));
        QCOMPARE(ReadBytes(ini_), before);
        QVERIFY(form.isVisible());
    }

    // The font page is the one a new dialog shows, so it is the page that is reset. The paint area
    // goes from 600 by 200 to 450 by 150 at once, without waiting for OK, but the file keeps the
    // old size, as the reopened dialog proves.
    void defaultOnTheFontPageResizesAtOnce() {
        WriteBytes(ini_, "[font]\nWorkX=600\nWorkY=200\nBmpBgColor=255\n");
        TConfigForm& form = Open();
        form.show();
        const std::string before = ReadBytes(ini_);
        QCOMPARE(PaintArea(), QSize(600, 200));
        form.DefaultConfigButtonClick();
        QCOMPARE(form.FontWorkXJvEdit->text(), QStringLiteral("450"));
        QCOMPARE(form.FontWorkYJvEdit->text(), QStringLiteral("150"));
        QCOMPARE(form.FontBmpBgJvColorComboBox->currentText(), QStringLiteral("White"));
        QCOMPARE(PaintArea(), QSize(450, 150));
        QCOMPARE(ReadBytes(ini_), before);
        QVERIFY(form.isVisible());

        // A fresh start brings the file's values back.
        Open();
        QCOMPARE(PaintArea(), QSize(600, 200));
    }

    // The origin edits can be used only while the box is checked. That must hold after loading,
    // after a click and after setChecked from code, so the edits have to follow the state of the
    // box and not the mouse. Greying an edit leaves its text in place.
    void centringBoxGreysTheOriginEdits() {
        WriteBytes(ini_, "[nc]\nCenterWork=0\nOriginToX=12\nOriginToY=-3\n");
        TConfigForm& form = Open();
        QVERIFY(!form.NcCenterWorkCheckBox->isChecked());
        QVERIFY(!form.NcOriginToXJvEdit->isEnabled());
        QVERIFY(!form.NcOriginToYJvEdit->isEnabled());

        form.show();
        form.ConfigPageControl->setCurrentWidget(form.NcConfigTabSheet);
        form.NcCenterWorkCheckBox->click();  // as the user
        QVERIFY(form.NcOriginToXJvEdit->isEnabled());
        QVERIFY(form.NcOriginToYJvEdit->isEnabled());
        QCOMPARE(form.NcOriginToXJvEdit->text(), QStringLiteral("12"));
        QCOMPARE(form.NcOriginToYJvEdit->text(), QStringLiteral("-3"));
        form.NcCenterWorkCheckBox->setChecked(false);  // as the program
        QVERIFY(!form.NcOriginToXJvEdit->isEnabled());
        QVERIFY(!form.NcOriginToYJvEdit->isEnabled());

        // A disabled edit is still converted at OK.
        form.NcOriginToYJvEdit->setText(QStringLiteral("1x"));
        QCOMPARE(Escaped([&] { form.OkConfigButtonClick(); }),
                 QStringLiteral("'1x' は整数ではありません"));
    }

    // Takes the tolerance, the vertical writing and the rapid speed through OK, the file and a
    // reopened dialog. The functions that turn controls into stage options must then give the same
    // values. The blank typed before 0.002 is accepted and does not reach the file.
    void newerSettingsSurviveOkAndARestart() {
        TConfigForm& form = Open();
        form.show();
        form.TxtCurveToleranceRadioButton->setChecked(true);
        form.TxtCurveToleranceJvEdit->setText(QStringLiteral(" 0.002"));
        form.TxtVerticalCheckBox->setChecked(true);
        form.NcRapidSpeedJvEdit->setText(QStringLiteral("8000"));
        form.OkConfigButtonClick();
        QCOMPARE(FileValue(ini_, "txt", "CurveKind"), QStringLiteral("4"));
        QCOMPARE(FileValue(ini_, "txt", "CurveTolerance"), QStringLiteral("0.002"));
        QCOMPARE(FileValue(ini_, "txt", "Vertical"), QStringLiteral("1"));
        QCOMPARE(FileValue(ini_, "nc", "RapidSpeed"), QStringLiteral("8000"));

        TConfigForm& restarted = Open();
        QVERIFY(restarted.TxtCurveToleranceRadioButton->isChecked());
        QCOMPARE(restarted.TxtCurveToleranceJvEdit->text(), QStringLiteral("0.002"));
        QVERIFY(restarted.TxtVerticalCheckBox->isChecked());
        QCOMPARE(restarted.NcRapidSpeedJvEdit->text(), QStringLiteral("8000"));
        const TraceOptions options = ReadTraceOptions(restarted);
        QCOMPARE(options.mode, CurveMode::Tolerance);
        QCOMPARE(options.tolerance, 0.002);
        QCOMPARE(ReadLayoutOptions(restarted, 150).mode, WritingMode::Vertical);
        QCOMPARE(ReadRapidRate(restarted), std::optional<int32_t>(8000));

        // The txt page's defaults bring all three of its rows back.
        restarted.ConfigPageControl->setCurrentWidget(restarted.TxtConfigTabSheet);
        restarted.DefaultConfigButtonClick();
        QVERIFY(restarted.TxtCurveSplineRadioButton->isChecked());
        QCOMPARE(restarted.TxtCurveToleranceJvEdit->text(), QStringLiteral("0.01"));
        QVERIFY(!restarted.TxtVerticalCheckBox->isChecked());
        // The rapid speed belongs to the nc page, so the reset of the txt page must leave its 8000
        // alone.
        QCOMPARE(restarted.NcRapidSpeedJvEdit->text(), QStringLiteral("8000"));
    }

    // All four texts get the same message, which names the tolerance and asks for a number above
    // 0, unlike the integer fields, which quote the text. 1e999 looks like a number but is too
    // large for a double.
    void okRefusesAToleranceThatIsNoNumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << QStringLiteral("abc");
        QTest::newRow("empty") << QString();
        QTest::newRow("comma for a point") << QStringLiteral("0,01");
        QTest::newRow("infinite") << QStringLiteral("1e999");
    }
    // The spline button stays selected, so the tolerance is not even in use, and OK still refuses
    // it: the edit is converted whichever kind of curve is chosen. The file must keep all of its
    // lines.
    void okRefusesAToleranceThatIsNoNumber() {
        QFETCH(QString, typed);
        TConfigForm& form = Open();
        const QStringList before = NonBlankLines(ini_);
        form.show();
        form.TxtCurveToleranceJvEdit->setText(typed);
        QCOMPARE(Escaped([&] { form.OkConfigButtonClick(); }),
                 QStringLiteral("許容誤差は0より大きい数値を指定してください"));
        QVERIFY(form.isVisible());
        QCOMPARE(NonBlankLines(ini_), before);
    }

    // Gives each field set here a value other than its default, so that a field lost on the way to
    // the settings, the file or the reopened dialog shows up in the comparison. Fields not set
    // here are compared too and must still hold their defaults.
    void theLayoutsSettingsSurviveOkAndARestart() {
        TConfigForm& form = Open();
        form.show();
        // Picks by the entry's name. findText gives -1 for a name that is not in the list, which
        // would clear the selection and not raise an error here.
        auto pick = [](ColorComboBox* picker, const char* name) {
            picker->setCurrentIndex(picker->findText(QString::fromLatin1(name)));
        };
        form.FontWorkXJvEdit->setText(QStringLiteral("640"));
        form.FontWorkYJvEdit->setText(QStringLiteral("230"));
        pick(form.FontBmpBgJvColorComboBox, "Yellow");
        pick(form.OutlineBmpLineJvColorComboBox, "Red");
        pick(form.OutlineBmpBgJvColorComboBox, "Cream");
        form.OutlineBmpLineWidthJvEdit->setText(QStringLiteral("3"));
        form.TxtCurve3PointRadioButton->setChecked(true);
        form.TxtSplineDivNumJvEdit->setText(QStringLiteral("9"));
        form.NcOutputAllRadioButton->setChecked(true);
        form.NcCenterWorkCheckBox->setChecked(false);
        form.NcOriginToXJvEdit->setText(QStringLiteral("-12"));
        form.NcOriginToYJvEdit->setText(QStringLiteral("$1F"));
        form.NcProgNoEdit->setText(QStringLiteral("ﾃｽﾄ 1"));
        form.NcZMoveDistanceJvEdit->setText(QStringLiteral("25"));
        form.NcMoveSpeedJvEdit->setText(QStringLiteral("1200"));
        form.NcRoundSpeedJvEdit->setText(QStringLiteral("12000"));
        form.OkConfigButtonClick();

        Settings expected;
        expected.FontWorkX = 640;
        expected.FontWorkY = 230;
        expected.FontBmpBgColor = 0x00FFFF;
        expected.OutlineBmpLineColor = 0x0000FF;
        // Cream with red in the lowest byte: blue 0xF0, green 0xFB, red 0xFF. In decimal this is
        // the 15793151 expected in the file below.
        expected.OutlineBmpBgColor = 0xF0FBFF;
        expected.OutlineBmpLineWidth = 3;
        expected.TxtCurveKind = 2;
        expected.TxtSplineDivNum = 9;
        expected.NcOutputPosKind = 1;
        expected.NcCenterWork = false;
        expected.NcOriginToX = -12;
        // The $1F typed above is hex for 31. The setting is a number, so the form of the text is
        // lost: the reopened dialog shows 31 in plain decimal.
        expected.NcOriginToY = 31;
        expected.NcProgNo = "ﾃｽﾄ 1";
        expected.NcZMoveDistance = 25;
        expected.NcMoveSpeed = 1200;
        expected.NcRoundSpeed = 12000;
        QCOMPARE(Describe(form.settings), Describe(expected));
        QCOMPARE(FileValue(ini_, "outline", "BmpBgColor"), QStringLiteral("15793151"));
        QCOMPARE(FileValue(ini_, "nc", "CenterWork"), QStringLiteral("0"));

        TConfigForm& restarted = Open();
        QCOMPARE(Describe(restarted.settings), Describe(expected));
        QCOMPARE(PaintArea(), QSize(640, 230));
        QCOMPARE(ReadFontBackground(restarted), 0x00FFFF);
        QCOMPARE(restarted.OutlineBmpBgJvColorComboBox->currentText(), QStringLiteral("Cream"));
        QCOMPARE(ReadCurveMode(restarted), CurveMode::ThreePoint);
        QVERIFY(!ReadNcOptions(restarted).changedOnly);
        QVERIFY(!restarted.NcOriginToXJvEdit->isEnabled());
        QCOMPARE(restarted.NcOriginToYJvEdit->text(), QStringLiteral("31"));
        QCOMPARE(ReadNcOptions(restarted).progNo, std::string("ﾃｽﾄ 1"));
        QCOMPARE(ReadNcOptions(restarted).roundSpeed, std::string("12000"));
    }

    void anyProgramNumberIsWrittenAsItStands_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters only") << "ABC";
        QTest::newRow("empty") << "";
        QTest::newRow("digits without the letter") << "1234";
    }
    // The program number is free text, and the hint's form of a letter and four digits is not
    // enforced. For the empty row FileValue must give an empty text and not "<missing>", so the
    // key is written even without a value.
    void anyProgramNumberIsWrittenAsItStands() {
        QFETCH(QString, text);
        TConfigForm& form = Open();
        form.NcProgNoEdit->setText(text);
        form.OkConfigButtonClick();
        QCOMPARE(FileValue(ini_, "nc", "ProgNo"), text);
        QCOMPARE(Open().NcProgNoEdit->text(), text);
    }

    // No OK is pressed here: the reading functions ask the controls each time they are called, and
    // the settings keep their defaults to the end. Text that is no integer is refused only when a
    // reader converts it, so "7 " throws from ReadTraceOptions and not while it is typed.
    void liveValuesAreReadFromTheControlsAtCallTime() {
        TConfigForm& form = Open();
        form.FontWorkXJvEdit->setText(QStringLiteral(" $20"));
        QCOMPARE(form.Integer(SettingOf(&Settings::FontWorkX)), 32);
        form.TxtSplineDivNumJvEdit->setText(QStringLiteral("7 "));
        QCOMPARE(Escaped([&] { ReadTraceOptions(form); }), QStringLiteral("'7 ' は整数ではありません"));
        form.NcMoveSpeedJvEdit->setText(QStringLiteral("F1.5"));
        QCOMPARE(ReadNcOptions(form).moveSpeed, std::string("F1.5"));  // copied as typed
        form.TxtCurveNoneRadioButton->setChecked(true);
        QCOMPARE(ReadCurveMode(form), CurveMode::TwoPoint);
        form.TxtCurveSplineRadioButton->setChecked(true);
        QCOMPARE(ReadCurveMode(form), CurveMode::MultiPoint);
        QCOMPARE(Describe(form.settings), Describe(Settings{}));
    }

    // Only the dialog's own pages are accepted. A foreign widget and a null pointer both give
    // false and no failure, so a caller has to look at the result to know whether a page was
    // changed.
    void pageFunctionsRefuseForeignPages() {
        TConfigForm& form = Open();
        QWidget stranger;
        QCOMPARE(form.SetPageDefaults(&stranger), false);
        QCOMPARE(form.ShowPageSettings(nullptr), false);
        QCOMPARE(form.SetPageDefaults(form.OutlineConfigTabSheet), true);
    }

    // Every row of the settings table has a control of its own on a page of its section, and
    // that control carries its row's field and no other: a control bound to the wrong row, or
    // a row left without one, shows here as the field that moved or did not.
    void everyRowHasAControlThatCarriesOnlyItsField_data() {
        QTest::addColumn<int>("row");
        // One test row for each row of the table, named after its field, so a failure says at once
        // which setting it concerns. A row added to the table is tested without any change here.
        for (const SettingDef& def : kSettingDefs)
            QTest::newRow(def.field) << static_cast<int>(RowIndex(def));
    }
    void everyRowHasAControlThatCarriesOnlyItsField() {
        QFETCH(int, row);
        const SettingDef& def = kSettingDefs[static_cast<std::size_t>(row)];
        TConfigForm& form = Open();
        QWidget* control = form.ControlOf(def);
        QVERIFY(control);
        // Walks up from the control until it meets a widget that the dialog knows as one of its
        // pages. The control may sit deeper, for example in a group box. The page found must be
        // the one the row names.
        QWidget* page = control;
        while (page && !form.PageOf(page)) page = page->parentWidget();
        QVERIFY2(page, "the control is on none of the dialog's pages");
        QVERIFY(*form.PageOf(page) == def.page);
        // Compares the address of the control with those of all other rows, since two rows sharing
        // a control would overwrite each other's value at OK.
        for (const SettingDef& other : kSettingDefs)
            QVERIFY2(&other == &def || form.ControlOf(other) != control, other.field);

        Settings expected;
        // Works out a value that differs from the default, by the type of the field. A choice
        // moves to the next one and wraps after the last: the curve kind's 3 of 5 gives 3 % 5 + 1
        // = 4, and 5 would give 1. The tolerance of 0.01 becomes 1.02, and a text gets a 9 at its
        // end.
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(expected.*member)>;
                if constexpr (std::is_same_v<T, bool>) {
                    expected.*member = !(expected.*member);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    expected.*member += "9";
                } else if constexpr (std::is_same_v<T, double>) {
                    expected.*member = expected.*member * 2 + 1;
                } else if (def.kind == SettingKind::Choice) {
                    expected.*member = expected.*member % def.choices + 1;
                } else if (def.kind == SettingKind::Color) {
                    // Red unless the default is red already, then lime. Both are named entries, so
                    // the picker can choose them further down by name.
                    expected.*member = expected.*member == 0x0000FF ? 0x00FF00 : 0x0000FF;
                } else {
                    expected.*member = expected.*member + 7;
                }
            },
            def.member);
        // The new value goes in through the control as a user would put it there.
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            // Writes the value as text in the form its type needs. Whole numbers are widened first
            // so that the same call serves every integer member.
            std::visit(
                [&](auto member) {
                    using T = std::decay_t<decltype(expected.*member)>;
                    if constexpr (std::is_same_v<T, std::string>)
                        edit->setText(QString::fromStdString(expected.*member));
                    else if constexpr (std::is_same_v<T, double>)
                        edit->setText(QString::number(expected.*member));
                    else
                        edit->setText(QString::number(static_cast<int64_t>(expected.*member)));
                },
                def.member);
        } else if (auto* picker = qobject_cast<ColorComboBox*>(control)) {
            // Tried before the plain combo box further down, whose index stands for a choice
            // number, which would be wrong for a colour.
            picker->setCurrentIndex(picker->findText(
                expected.*std::get<int32_t Settings::*>(def.member) == 0x0000FF ? "Red" : "Lime"));
        } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
            check->click();
        } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            const int32_t value = expected.*std::get<int32_t Settings::*>(def.member);
            // Whichever button of the group stands for the value.
            for (QRadioButton* button : radio->parentWidget()->findChildren<QRadioButton*>()) {
                // Presses one button after another until the dialog says that the wanted value is
                // selected. The test thus needs no order of the buttons, and the check after the
                // loop fails if none of them stands for the value.
                button->setChecked(true);
                if (form.Selected(def, value)) break;
            }
            QVERIFY(form.Selected(def, value));
        } else if (auto* list = qobject_cast<QComboBox*>(control)) {
            // Choices count from 1 and list entries from 0, hence the step down by one.
            list->setCurrentIndex(expected.*std::get<int32_t Settings::*>(def.member) - 1);
        } else {
            QFAIL("a control of a kind the dialog does not make");
        }
        form.OkConfigButtonClick();
        // The comparison covers all fields, so it fails both when the changed control did not
        // reach its own field and when it moved another one.
        QCOMPARE(Describe(form.settings), Describe(expected));
    }

    // Binding checks the control against the kind of its row and throws std::logic_error on a
    // mismatch: a line edit for a colour, a colour picker for a choice, or a single radio button
    // for a row with five choices. The last line shows that a fitting pair is accepted and keeps
    // the table's own row, not a copy.
    void rowControlsRefuseTheWrongKindOfRow() {
        QWidget parent;
        auto* edit = new QLineEdit(&parent);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, RowControl::Bind(&Settings::FontBmpBgColor, edit));
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 RowControl::Bind(&Settings::TxtCurveKind, new ColorComboBox(&parent)));
        auto* radio = new QRadioButton(&parent);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, RowControl::Bind(&Settings::TxtCurveKind,
                                                                    std::vector<QRadioButton*>{radio}));
        QCOMPARE(&RowControl::Bind(&Settings::FontWorkX, edit).Def(), &SettingOf(&Settings::FontWorkX));
    }

    // A row the dialog has no place for gets its control from the row's own words.
    void rowControlsMadeFromTheTable() {
        QWidget parent;
        // A copy, so its words can be replaced without changing the table that the dialog uses.
        SettingDef choice = SettingOf(&Settings::TxtCurveKind);
        choice.label = {.caption = {"曲線"}, .hint = {"ﾋﾝﾄ"}, .choices = {"二点|三点"}};
        const RowControl list = RowControl::Make(choice, &parent);
        auto* box = qobject_cast<QComboBox*>(list.Widgets().front());
        QVERIFY(box);
        // The words name only two of the five choices. The list must still offer all five, with
        // the number itself as the entry's text where no word is given.
        QCOMPARE(box->count(), 5);
        QCOMPARE(box->itemText(1), QStringLiteral("三点"));
        QCOMPARE(box->itemText(3), QStringLiteral("4"));  // a value the words do not name
        QCOMPARE(box->itemText(4), QStringLiteral("5"));
        QCOMPARE(box->toolTip(), QStringLiteral("ﾋﾝﾄ"));
        Settings settings;
        settings.TxtCurveKind = 2;
        list.Show(settings);
        QVERIFY(list.Selected(2) && !list.Selected(3));
        // The entry at index 3 is the fourth, so Take has to store 4. Show goes the other way: the
        // 2 above selected the second entry.
        box->setCurrentIndex(3);
        QVERIFY(list.Take(settings));
        QCOMPARE(settings.TxtCurveKind, 4);
        settings.TxtCurveKind = 9;  // a value it cannot show leaves the selection
        list.Show(settings);
        QCOMPARE(box->currentIndex(), 3);

        SettingDef unnamed = SettingOf(&Settings::NcOutputPosKind);  // the option's names
        auto* names = qobject_cast<QComboBox*>(RowControl::Make(unnamed, &parent).Widgets().front());
        QCOMPARE(names->itemText(0), QStringLiteral("all"));

        const SettingDef& real = SettingOf(&Settings::TxtCurveTolerance);
        const RowControl edit = RowControl::Make(real, &parent);
        auto* line = qobject_cast<QLineEdit*>(edit.Widgets().front());
        // Numbers are set against the right edge, like the numeric edits that the dialog lays out
        // itself.
        QVERIFY(line && line->alignment().testFlag(Qt::AlignRight));
        line->setText(QStringLiteral("0.25"));
        QVERIFY(edit.Take(settings));
        QCOMPARE(settings.TxtCurveTolerance, 0.25);

        SettingDef check = SettingOf(&Settings::TxtVertical);
        // Two captions are given, and the control made here must show the first one.
        check.label.caption = {"縦", "Upright"};
        auto* box2 = qobject_cast<QCheckBox*>(RowControl::Make(check, &parent).Widgets().front());
        QVERIFY(box2);
        QCOMPARE(box2->text(), QStringLiteral("縦"));
    }

    // A QDialog left to itself closes on Esc and presses its default button on Enter. Here neither
    // key may do anything, whether an edit or the OK button has the focus: the dialog stays, the
    // file is unchanged and no question is asked. Closing the window hides it like Cancel and
    // keeps the typed text.
    void escEnterAndCloseButton() {
        TConfigForm& form = Open();
        form.show();
        form.activateWindow();
        // Keyboard focus depends on the window being active, so the test waits for that before it
        // sets the focus and sends keys.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const std::string before = ReadBytes(ini_);
        form.FontWorkXJvEdit->setFocus();
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(form.FontWorkXJvEdit, key);
            QVERIFY2(form.isVisible(), qPrintable(QString::number(key)));
        }
        // Enter on a focused button does not press it either.
        form.OkConfigButton->setFocus();
        QTest::keyClick(form.OkConfigButton, Qt::Key_Return);
        QVERIFY(form.isVisible());
        QCOMPARE(ReadBytes(ini_), before);
        QVERIFY(prompts_->Texts("confirm").isEmpty());

        form.FontWorkXJvEdit->setText(QStringLiteral("321"));
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        QCOMPARE(form.FontWorkXJvEdit->text(), QStringLiteral("321"));  // hidden, not taken back
        QCOMPARE(ReadBytes(ini_), before);
    }

    void buttonMnemonics() {
        // A mnemonic presses its button with the short press animation, hence the waits.
        TConfigForm& form = Open();
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // With the question answered by Cancel, Alt+D shows that its button was pressed through
        // the recorded question alone, and the page's values stay as they are.
        prompts_->confirmAnswer = false;
        QTest::keyClick(&form, Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(prompts_->Texts("confirm").size(), 1);
        QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!form.isVisible());

        // Alt+C has hidden the dialog, so it has to be shown and made active again before Alt+O.
        // The new width then proves that the dialog went away through OK, as Cancel would not have
        // written it.
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.FontWorkXJvEdit->setText(QStringLiteral("460"));
        QTest::keyClick(&form, Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(FileValue(ini_, "font", "WorkX"), QStringLiteral("460"));
    }

    void focusOrderFollowsTheRows_data() {
        // Pages by name: the pages of added rows sit between them.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("order");
        const QStringList buttons = {"CancelConfigButton", "OkConfigButton", "DefaultConfigButton"};
        QTest::newRow("font: picker before the work area")
            << "FontConfigTabSheet"
            << QStringList{"FontBmpBgJvColorComboBox", "FontWorkXJvEdit", "FontWorkYJvEdit"} + buttons;
        QTest::newRow("outline") << "OutlineConfigTabSheet"
                                 << QStringList{"OutlineBmpLineJvColorComboBox",
                                                "OutlineBmpBgJvColorComboBox",
                                                "OutlineBmpLineWidthJvEdit"} +
                                        buttons;
        QTest::newRow("txt: only the selected radio button")
            << "TxtConfigTabSheet"
            << QStringList{"TxtCurveSplineRadioButton", "TxtSplineDivNumJvEdit",
                           "TxtCurveToleranceJvEdit", "TxtVerticalCheckBox"} +
                   buttons;
        // The origin edits are in the list because the centring box is checked by default;
        // unchecked, it would disable them, and Tab passes over disabled controls.
        QTest::newRow("nc")
            << "NcConfigTabSheet"
            << QStringList{"NcOutputDiffRadioButton", "NcCenterWorkCheckBox", "NcOriginToXJvEdit",
                           "NcOriginToYJvEdit",       "NcProgNoEdit",         "NcZMoveDistanceJvEdit",
                           "NcMoveSpeedJvEdit",       "NcRoundSpeedJvEdit",   "NcRapidSpeedJvEdit"} +
                   buttons;
    }
    // Starts at the tab bar and presses Tab once for each expected stop, noting the name of the
    // widget that has the focus. One more Tab has to lead back to the tab bar, which proves that
    // the list is complete and no further control follows.
    void focusOrderFollowsTheRows() {
        QFETCH(QString, page);
        QFETCH(QStringList, order);
        TConfigForm& form = Open();
        form.ConfigPageControl->setCurrentWidget(form.findChild<QWidget*>(page));
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.ConfigPageControl->tabBar()->setFocus();
        QStringList seen;
        for (qsizetype i = 0; i < order.size(); ++i) {
            // The key goes to whichever widget has the focus at that moment, so each step starts
            // where the last one ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, order);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.ConfigPageControl->tabBar());
    }

    void arrowKeysMoveWithinARadioGroup() {
        TConfigForm& form = Open();
        form.ConfigPageControl->setCurrentWidget(form.TxtConfigTabSheet);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.TxtCurveSplineRadioButton->setFocus();
        // The spline button is third in the group, so Up leads to the three-point one. The arrow
        // has to check the button as well as focus it, and the live curve mode must follow at
        // once.
        QTest::keyClick(form.TxtCurveSplineRadioButton, Qt::Key_Up);
        QVERIFY(form.TxtCurve3PointRadioButton->isChecked());
        QCOMPARE(QApplication::focusWidget(), form.TxtCurve3PointRadioButton);
        QCOMPARE(ReadCurveMode(form), CurveMode::ThreePoint);
        // The tab stop has moved with the selection.
        QTest::keyClick(form.TxtCurve3PointRadioButton, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.TxtSplineDivNumJvEdit);
        QTest::keyClick(form.TxtSplineDivNumJvEdit, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), form.TxtCurve3PointRadioButton);
        // The tolerance button is the group's fourth: down twice reaches it.
        for (int i = 0; i < 2; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(form.TxtCurveToleranceRadioButton->isChecked());
        QCOMPARE(QApplication::focusWidget(), form.TxtCurveToleranceRadioButton);
        QCOMPARE(ReadCurveMode(form), CurveMode::Tolerance);
        // The arc button is the last: down once more reaches it, and no further.
        for (int i = 0; i < 2; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(form.TxtCurveArcRadioButton->isChecked());
        QCOMPARE(ReadCurveMode(form), CurveMode::Arc);
    }

    void windowAndControls() {
        TConfigForm& form = Open();
        QCOMPARE(form.windowTitle(), QStringLiteral("ｵﾌﾟｼｮﾝ"));
        QVERIFY(!form.isModal());
        QCOMPARE(form.font().family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(form.font().pixelSize(), 12);
        QCOMPARE(form.pos(), QPoint(196, 105));
        // The layout's four pages in their order; rows it has no place for add pages of their own.
        QVERIFY(form.ConfigPageControl->count() >= 4);
        const QStringList tabs = {"font", "outline", "txt", "nc"};
        // Counts only the layout's own pages. Added pages are known by the end of their object
        // name and are skipped, so they may stand anywhere between the four without moving the
        // expected names.
        int layoutPage = 0;
        for (int i = 0; i < form.ConfigPageControl->count(); ++i) {
            if (form.ConfigPageControl->widget(i)->objectName().endsWith(
                    QStringLiteral("AddedTabSheet")))
                continue;
            QCOMPARE(form.ConfigPageControl->tabText(i), tabs[layoutPage++]);
        }
        QCOMPARE(layoutPage, 4);
        for (QPushButton* button :
             {form.DefaultConfigButton, form.OkConfigButton, form.CancelConfigButton}) {
            // In a QDialog, push buttons are auto-default unless told otherwise, and Enter would
            // then press one. Both flags must be off for Enter to stay without effect.
            QVERIFY(!button->autoDefault());
            QVERIFY(!button->isDefault());
        }
        QCOMPARE(form.OkConfigButton->geometry(), QRect(232, 176, 75, 25));

        const QList<QLineEdit*> numeric = {
            form.FontWorkXJvEdit,       form.FontWorkYJvEdit,         form.OutlineBmpLineWidthJvEdit,
            form.TxtSplineDivNumJvEdit, form.TxtCurveToleranceJvEdit, form.NcOriginToXJvEdit,
            form.NcOriginToYJvEdit,     form.NcZMoveDistanceJvEdit,   form.NcMoveSpeedJvEdit,
            form.NcRoundSpeedJvEdit,    form.NcRapidSpeedJvEdit};
        for (QLineEdit* edit : numeric + QList<QLineEdit*>{form.NcProgNoEdit}) {
            // The program number is the one edit here that is not a number, so it alone is not
            // right-aligned.
            const bool isNumeric = edit != form.NcProgNoEdit;
            QCOMPARE(bool(edit->alignment() & Qt::AlignRight), isNumeric);
            QVERIFY(!edit->testAttribute(Qt::WA_InputMethodEnabled));
            // Without a validator any text can be typed, and a bad one is refused only when it is
            // converted. Tests such as the one that types "abc" into X rely on this.
            QVERIFY(edit->validator() == nullptr);
            QCOMPARE(edit->height(), 20);
            QVERIFY(edit->width() >= 41);
        }
    }

    // One row for each widget: its object name, its caption and its tooltip, which must be empty
    // where none is given. The letter after an ampersand is the one pressed with Alt, so D, O and
    // C have to agree with the mnemonics test.
    void captionsAndHints_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        auto row = [](const char* name, const char* caption, const char* hint) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption)
                                << QString::fromUtf8(hint);
        };
        row("DefaultConfigButton", "ﾃﾞﾌｫﾙﾄ(&D)", "");
        row("OkConfigButton", "OK(&O)", "");
        row("CancelConfigButton", "ｷｬﾝｾﾙ(&C)", "");
        row("FontWorkGroupBox", "ﾜｰｸ領域", "");
        row("FontWorkXLabel", "X", "作業領域の長さ");
        row("FontWorkYLabel", "Y", "作業領域の幅");
        row("FontBmpGroupBox", "ﾌｫﾝﾄ画像", "文字色はﾌｫﾝﾄﾀﾞｲｱﾛｸﾞ側より指定してください");
        row("FontBmpBColorLabel", "背景色", "");
        row("OutlineBmpGroupBox", "ｱｳﾄﾗｲﾝ画像", "");
        row("OutlineBmpLineLabel", "線色", "");
        row("OutlineBmpBgColorLabel", "背景色", "");
        row("OutlineBmpLineWidthLabel", "線幅", "");
        row("CurveRadioGroup", "曲線補間", "");
        row("TxtCurveNoneRadioButton", "なし (2点線)", "曲線を始点と終点の直線で表現");
        row("TxtCurve3PointRadioButton", "あり (3点線)", "曲線を始点と中間点と終点の直線で表現");
        row("TxtCurveSplineRadioButton", "あり (多点線)", "曲線を指定された分割数の直線で表現");
        row("TxtCurveToleranceRadioButton", "許容誤差",
            "曲線からのずれが許容誤差以内となる最少の分割数で表現");
        row("TxtSplineDivNumLabel", "多点線(ｽﾌﾟﾗｲﾝ)の分割数", "数が大きいほど滑らかな曲線となります");
        row("TxtVerticalCheckBox", "縦書き", "文字を上から下へ縦に並べる");
        row("NcPosGroupBox", "出力座標", "");
        row("NcOutputPosKindLabel", "出力範囲", "");
        row("NcOutputAllRadioButton", "全て", "XY座標を全て出力");
        row("NcOutputDiffRadioButton", "差分のみ", "XY座標を差分のみ出力");
        row("NcCenterWorkCheckBox", "ﾜｰｸ領域のｾﾝﾀｰで加工する", "座標がﾜｰｸ領域のｾﾝﾀｰとなるように出力");
        row("NcOriginLabel", "ﾜｰｸ原点へのNC原点からの調整距離", "実作業時の調整距離");
        row("NcOriginToXLabel", "X", "");
        row("NcOriginToYLabel", "Y", "");
        row("NcProgGroupBox", "NCﾌﾟﾛｸﾞﾗﾑ", "");
        row("NcProgNoLabel", "ﾌﾟﾛｸﾞﾗﾑ番号", "O(ｵｰ)+4桁の数字");
        row("NcZMoveDistanceLabel", "Z軸移動距離", "初期Z軸下降距離");
        row("NcMoveSpeedLabel", "加工送り速度", "送りｵｰﾊﾞｰﾗｲﾄﾞ値");
        row("NcRoundSpeedLabel", "主軸回転数", "主軸ｵｰﾊﾞｰﾗｲﾄﾞ値");
        row("NcRapidSpeedLabel", "早送り速度", "推定加工時間の計算に使う早送りの速さ (毎分)");
    }
    void captionsAndHints() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        TConfigForm& form = Open();
        auto* widget = form.findChild<QWidget*>(name);
        QVERIFY(widget);
        // Labels and buttons have a text and group boxes a title. Any other kind of widget leaves
        // this empty, and the comparison with its caption fails.
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            text = group->title();
        QCOMPARE(text, caption);
        QCOMPARE(widget->toolTip(), hint);
    }

    // Fixed positions come from a layout with another font and another frame: nothing may
    // stick out of its parent, run into a group box's caption or frame line, or lose part of
    // its text.
    void nothingIsClippedOnAnyPage() {
        TConfigForm& form = Open();
        // Puts in longer values than the defaults, so that the width check further down is made
        // with text that fills more of the edit.
        form.NcRoundSpeedJvEdit->setText(QStringLiteral("12000"));
        form.NcRapidSpeedJvEdit->setText(QStringLiteral("20000"));
        form.TxtCurveToleranceJvEdit->setText(QStringLiteral("0.005"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Gives the part of a group box that children may use, in the box's own coordinates. The
        // style says where the frame and the caption lie. The top is the lower of the frame's top
        // and the caption's bottom, plus one pixel: a frame from 6 and a caption down to 12 would
        // give 13. One pixel comes off each other side for the line.
        auto insideFrame = [](QGroupBox* group) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            QStyle* style = group->style();
            QRect frame =
                style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group);
            const QRect caption =
                style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            frame.setTop(std::max(frame.top(), caption.bottom()) + 1);
            return frame.adjusted(1, 0, -1, -1);
        };
        // Each page is made the current one before it is measured. Children of the page are
        // checked against the page, and children of a group box also against the room inside its
        // frame.
        for (int page = 0; page < form.ConfigPageControl->count(); ++page) {
            form.ConfigPageControl->setCurrentIndex(page);
            QWidget* sheet = form.ConfigPageControl->widget(page);
            for (QWidget* child : sheet->findChildren<QWidget*>()) {
                QWidget* parent = child->parentWidget();
                auto* group = qobject_cast<QGroupBox*>(parent);
                if (parent != sheet && !group) continue;  // inner parts of composite controls
                const QString name = child->objectName();
                QVERIFY2(parent->rect().contains(child->geometry()),
                         qPrintable(name + " sticks out of " + parent->objectName()));
                if (group)
                    QVERIFY2(
                        insideFrame(group).contains(child->geometry()),
                        qPrintable(name + " runs into the frame or caption of " + group->objectName()));
                if (qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child))
                    QVERIFY2(child->sizeHint().width() <= child->width(),
                             qPrintable(name + " is too narrow for its text"));
                if (auto* edit = qobject_cast<QLineEdit*>(child)) {
                    const int frame =
                        edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
                    const int room = edit->width() - 2 * frame - 4;  // the edit's own text margins
                    QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) <= room,
                             qPrintable(name + " cannot show " + edit->text()));
                }
            }
        }
        // The curve buttons belong to the page but are drawn inside the frame.
        const QRect curveFrame =
            insideFrame(form.CurveRadioGroup).translated(form.CurveRadioGroup->pos());
        // These controls are not children of the group box, so the loop above could compare them
        // only with the page. The frame's inner area was therefore moved by the box's position,
        // which puts both sides into the page's coordinates.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 form.TxtCurveNoneRadioButton, form.TxtCurve3PointRadioButton,
                 form.TxtCurveSplineRadioButton, form.TxtCurveToleranceRadioButton,
                 form.TxtCurveToleranceJvEdit})
            QVERIFY2(curveFrame.contains(control->geometry()), qPrintable(control->objectName()));
        // Nothing on a page overlaps another control of the same parent. A button or label is
        // only as wide as its text needs (the layout gives some more room than they fill), and
        // buttons stacked at a pitch of 16 share their 17th pixel row with the next one.
        auto drawn = [](const QWidget* control) {
            // Gives the rectangle a control really fills: buttons and labels are cut down to the
            // width their text needs, and one pixel row is taken off the height. Two buttons 17
            // high at a pitch of 16 thus count as touching and not as overlapping.
            QRect rect = control->geometry();
            if (qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QLabel*>(control))
                rect.setWidth(std::min(rect.width(), control->sizeHint().width()));
            rect.setHeight(rect.height() - 1);
            return rect;
        };
        for (int page = 0; page < form.ConfigPageControl->count(); ++page) {
            for (QWidget* parent : form.ConfigPageControl->widget(page)->findChildren<QWidget*>() +
                                       QList<QWidget*>{form.ConfigPageControl->widget(page)}) {
                if (parent != form.ConfigPageControl->widget(page) && !qobject_cast<QGroupBox*>(parent))
                    continue;
                // Group boxes are left out because a page may draw its own controls inside a box's
                // frame, as with the curve buttons. The inner loop starts behind the outer index,
                // so each pair is compared once and no control with itself.
                QList<QWidget*> controls;
                for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (!qobject_cast<QGroupBox*>(child)) controls << child;
                for (qsizetype i = 0; i < controls.size(); ++i)
                    for (qsizetype j = i + 1; j < controls.size(); ++j)
                        QVERIFY2(!drawn(controls[i]).intersects(drawn(controls[j])),
                                 qPrintable(controls[i]->objectName() + " overlaps " +
                                            controls[j]->objectName()));
            }
        }
        // Uniting the first and the last rectangle gives one that spans both buttons and the space
        // between them, so the two checks below cover the whole strip.
        const QRect buttons = form.DefaultConfigButton->geometry() | form.CancelConfigButton->geometry();
        QVERIFY(form.rect().contains(buttons));
        QVERIFY(!form.ConfigUpperPanel->geometry().intersects(buttons));
    }

    // The list must follow the table of named colours in order, each entry giving its table value.
    // SetColor chooses an entry by value, and a value without a name is added once at the end as
    // Custom.
    void colourPickerEntries() {
        ColorComboBox picker;
        QCOMPARE(picker.count(), 20);
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(picker.itemText(i), QString::fromLatin1(kPickerColors[size_t(i)].name));
            picker.setCurrentIndex(i);
            QCOMPARE(picker.Color(), kPickerColors[size_t(i)].value);
        }
        picker.SetColor(0xA4A0A0);
        QCOMPARE(picker.currentText(), QStringLiteral("Medium gray"));
        picker.SetColor(0x123456);
        QCOMPARE(picker.count(), 21);
        QCOMPARE(picker.currentText(), QStringLiteral("Custom"));
        QCOMPARE(picker.Color(), 0x123456);
        picker.SetColor(0);
        picker.SetColor(0x123456);  // found again, not added twice
        QCOMPARE(picker.count(), 21);
        QCOMPARE(picker.currentIndex(), 20);
        // The lowest byte of the number is red and the third byte is blue, the other way round
        // from QColor's usual hex notation. So 0x0000FF is pure red, and 0x800000 is a blue of
        // 128.
        QCOMPARE(ColorComboBox::ToQColor(0x0000FF), QColor(255, 0, 0));
        QCOMPARE(ColorComboBox::ToQColor(0x800000), QColor(0, 0, 128));
    }

    // The list that drops down must be as wide as the closed picker, 105, even with the additional
    // Custom entry. Each name is then measured with its colour sample against the room the view
    // really has.
    void colourPickerDropsDownAtItsOwnWidth() {
        TConfigForm& form = Open();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ColorComboBox* picker = form.FontBmpBgJvColorComboBox;
        QCOMPARE(picker->width(), 105);
        picker->SetColor(0x7FFFFFFF);  // a longer list with a Custom entry
        picker->showPopup();
        QWidget* popup = picker->view()->window();
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->width(), 105);
        // Every name can be read in full at that width.
        QAbstractItemView* view = picker->view();
        QStyleOptionViewItem option;
        option.initFrom(view);
        // The size of the colour sample goes into the option because it takes up room beside the
        // name; without it the wanted width could come out too small.
        option.decorationSize = picker->iconSize();
        for (int row = 0; row < picker->count(); ++row) {
            const QSize wanted = view->itemDelegate()->sizeHint(option, picker->model()->index(row, 0));
            QVERIFY2(wanted.width() <= view->viewport()->width(), qPrintable(picker->itemText(row)));
        }
        picker->hidePopup();
    }
};

// Supplies main, which sets up the application and runs the private slots as tests. The moc file
// is included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(ConfigFormTest)
#include "config_form_test.moc"
