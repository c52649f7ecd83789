// The run without windows must give what the window gives for the same string, font and
// settings: the coordinate text, the NC program and both images, byte for byte.
#include <QCheckBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QtTest>

#include "app/render.h"
#include "output/run_stages.h"
#include "output/save_file.h"
#include "platform/font_files.h"
#include "settings/setting_options.h"
#include "app/config_form.h"
#include "app/memo_edit.h"
#include "window_test_support.h"

using namespace tracemill;
using namespace tracemill::testing;

// Puts the same lettering through three paths and holds the results against each other: the real
// main and options windows, the stages called in process, and the command line. One test loads a
// settings file and compares the dialog's controls, row by row, with the ControlValues built from
// the same settings. The other sets the options, commits them with OK, then picks a font, enters
// the string and runs the output. OK has to come before the command line runs, because that run
// takes its settings from the file OK has written.
class BatchWindowTest : public QObject {
    Q_OBJECT
private slots:
    // A file the dialog can only partly show: the command line must run with what the
    // dialog's controls hold, not with the values read.
    void settingsAsTheDialogShowsThem_data() {
        QTest::addColumn<QByteArray>("ini");
        // 7 is above the curve choices, so the txt page cannot show it. SplineDivNum=2 follows it
        // on the same page, and ZMoveDistance=30 belongs to the nc page, so the row covers both
        // the page with the bad value and another one.
        QTest::newRow("curve-kind-out-of-range")
            << QByteArray("[txt]\r\nCurveKind=7\r\nSplineDivNum=2\r\n[nc]\r\nZMoveDistance=30\r\n");
        QTest::newRow("output-kind-out-of-range") << QByteArray(
            "[txt]\r\nCurveKind=1\r\nSplineDivNum=2\r\n[nc]\r\nOutputPosKind=0\r\n"
            "CenterWork=0\r\nOriginToX=5\r\nProgNo=O7\r\nZMoveDistance=30\r\n");
        QTest::newRow("both-in-range")
            << QByteArray("[outline]\r\nBmpLineWidth=3\r\n[nc]\r\nOutputPosKind=1\r\nProgNo=O7\r\n");
    }

    void settingsAsTheDialogShowsThem() {
        QFETCH(QByteArray, ini);
        RecordingPrompts prompts;
        TempFolder folder;
        WriteAll(folder / "tracemill.ini", ini);
        Windows windows;
        QVERIFY(CreateWindows(windows, folder / "tracemill.ini"));
        const TConfigForm& config = *windows.configForm;

        // Every control of the dialog against its stand-in of the command line.
        const ControlValues controls(config.settings);
        const LiveValues& dialog = config;
        for (const SettingDef& def : kSettingDefs) {
            const QByteArray row = def.field;
            switch (def.kind) {
            case SettingKind::Integer:
            case SettingKind::Real:
            case SettingKind::Text: QVERIFY2(dialog.Text(def) == controls.Text(def), row); break;
            case SettingKind::Color:
                QVERIFY2(dialog.SelectedColor(def) == controls.SelectedColor(def), row);
                break;
            case SettingKind::Boolean:
                QVERIFY2(dialog.Checked(def) == controls.Checked(def), row);
                break;
            case SettingKind::Choice:
                // Runs from one below the first choice to one above the last: a row with 5 choices
                // is asked about 0 to 6. Both sides must also agree on the values that no choice
                // stands for.
                for (int32_t value = 0; value <= def.choices + 1; ++value)
                    QVERIFY2(dialog.Selected(def, value) == controls.Selected(def, value), row);
                break;
            }
        }
    }

    void sameResultsAsTheWindow_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("curveKind");
        QTest::addColumn<bool>("center");
        QTest::addColumn<bool>("centreline");  // its lines drawn over the glyphs on both images
        QTest::newRow("japanese-and-latin-spline-centred") << "文字ABC"
                                                           << "IPAGothic" << 48.0 << 3 << true << false;
        QTest::newRow("latin-two-point-uncentred") << "Tg 9"
                                                   << "DejaVu Sans" << 30.0 << 1 << false << false;
        QTest::newRow("three-point-small") << "あa"
                                           << "IPAGothic" << 10.0 << 2 << true << false;
        QTest::newRow("centreline-over-the-glyphs") << "永Ag"
                                                    << "IPAGothic" << 48.0 << 3 << true << true;
    }

    // The prompts and the folder are declared before the windows and so are destroyed after them.
    // The window run comes first, because the font, the colour and the expected texts and images
    // of both later runs are taken from the form.
    void sameResultsAsTheWindow() {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(int, curveKind);
        QFETCH(bool, center);
        QFETCH(bool, centreline);

        RecordingPrompts prompts;
        TempFolder folder;
        Windows windows;
        QVERIFY(CreateWindows(windows, folder / "tracemill.ini"));
        TMainForm& form = *windows.mainForm;
        TConfigForm& config = *windows.configForm;

        // Settings changed in the dialog and committed, so the file the command line reads holds
        // the same values as the controls.
        (curveKind == 1   ? config.TxtCurveNoneRadioButton
         : curveKind == 2 ? config.TxtCurve3PointRadioButton
                          : config.TxtCurveSplineRadioButton)
            ->setChecked(true);
        config.NcCenterWorkCheckBox->setChecked(center);
        // Differs from the default of 50, so a run that missed the settings file would give
        // another NC program.
        config.NcZMoveDistanceJvEdit->setText("40");
        if (centreline) {
            config.ApplySettingChange(ReadSettingOption("--op", "centreline"));
            config.ApplySettingChange(ReadSettingOption("--depth", "0.2"));
        }
        config.OkConfigButtonClick();

        // The answer must be queued before the button's handler runs, since the handler asks for
        // the font at once.
        prompts.fontAnswers.push_back(Choice(family.toUtf8().constData(), points));
        form.FontToolButtonClick();
        form.StringEdit->setText(text);
        form.OutputToolButtonClick();
        QVERIFY2(prompts.shown.empty(), "the window run showed a message");

        // In process: the shared stages with the settings the dialog shows.
        std::string error;
        auto glyphs = OpenGlyphSource(ToFontRequest(form.LetteringFont()), false, &error);
        QVERIFY2(glyphs, error.c_str());
        RunResults results;
        QCOMPARE(RunStages(text.toStdString(), FromQColor(form.LetteringColor()), *glyphs,
                           ControlValues(config.settings), results),
                 std::string());
        QCOMPARE(QString::fromStdString(results.trace.text), form.TxtMemo->toPlainText());
        QCOMPARE(QString::fromStdString(results.nc.text), form.NcMemo->toPlainText());
        QVERIFY(ToQImage(results.fontImage) == *form.FontImage());
        QVERIFY(ToQImage(results.outlineImage) == *form.OutlineImage());
        // The centreline's lines, in their own colour, run inside the letters: on the font
        // image every one of its pixels lies on the lettering's ink or beside it.
        for (const QImage* image : {&*form.FontImage(), &*form.OutlineImage()}) {
            // Counts the pixels in the centreline's colour on each image, and on the font image
            // also those with no ink in the 3 by 3 square around them. The outermost pixel row and
            // column are left out so that this square stays inside the image.
            int lines = 0, offInk = 0;
            const QColor ink = form.LetteringColor();
            for (int y = 1; y + 1 < image->height(); ++y) {
                for (int x = 1; x + 1 < image->width(); ++x) {
                    if (image->pixelColor(x, y) != ToQColor(kCentrelineColor)) continue;
                    ++lines;
                    if (image != &*form.FontImage()) continue;
                    bool nearInk = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            nearInk = nearInk || image->pixelColor(x + dx, y + dy) == ink;
                    offInk += !nearInk;
                }
            }
            // Works both ways: with the centreline on, each image must have pixels of its colour,
            // and with it off neither may have one. On the outline image offInk stays 0 because
            // the loop skips that check there.
            QCOMPARE(lines > 0, centreline);
            QCOMPARE(offInk, 0);
        }

        // The command line: what it writes is what the save commands write.
        const QString dir = QPath(folder, "");
        const QStringList common{"--text",     text,
                                 "--font",     family,
                                 "--points",   QString::number(points),
                                 "--settings", QPath(folder, "tracemill.ini")};
        int status = -1;
        const QByteArray txt = RunCommandLine(common + QStringList{"--txt", "-"}, &status);
        QCOMPARE(status, 0);
        // The memo holds plain text, so TextFileBytes first turns it into the bytes a saved file
        // has. The comparison then covers the encoding and line ends as well as the words.
        QCOMPARE(txt.toStdString(), TextFileBytes(form.TxtMemo->toPlainText().toStdString()));
        const QByteArray nc = RunCommandLine(common + QStringList{"--nc", "-"}, &status);
        QCOMPARE(status, 0);
        QCOMPARE(nc.toStdString(), TextFileBytes(form.NcMemo->toPlainText().toStdString()));
        RunCommandLine(
            common + QStringList{"--font-bmp", dir + "/f.bmp", "--outline-bmp", dir + "/o.bmp"},
            &status);
        QCOMPARE(status, 0);
        QVERIFY(ReadAll(dir + "/f.bmp") == QByteArray::fromStdString(BmpFileBytes(*form.FontImage())));
        QVERIFY(ReadAll(dir + "/o.bmp") ==
                QByteArray::fromStdString(BmpFileBytes(*form.OutlineImage())));
    }
};

TRACEMILL_WINDOW_TEST_MAIN(BatchWindowTest)
#include "batch_window_test.moc"
