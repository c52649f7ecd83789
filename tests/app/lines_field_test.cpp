// The string in lines in the window: the field holds one line, so with line breaks taken as new
// lines Enter opens the lines editor, and what is typed there runs as the command line runs the
// same lines.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/config_form.h"
#include "app/lines_editor.h"
#include "app/memo_edit.h"
#include "output/save_file.h"
#include "settings/setting_options.h"
#include "window_test_support.h"

using namespace tracemill;
using namespace tracemill::testing;

class LinesFieldTest : public QObject, protected WindowFixture {
    Q_OBJECT
private slots:
    void init() { QVERIFY(OpenWindows(Shown::Yes)); }
    void cleanup() { CloseWindows(); }

    void twoLinesTypedRunAsOnTheCommandLine_data() {
        QTest::addColumn<QStringList>("options");  // further settings, as options
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("left") << QStringList{} << "AB"
                              << "Cj 7";
        QTest::newRow("centred-in-millimetres")
            << QStringList{"--align", "center", "--height", "8mm", "--line-spacing", "11mm"}
            << "Wide line"
            << "Ag";
        QTest::newRow("columns") << QStringList{"--vertical", "--align", "right"} << "AB"
                                 << "C";
    }

    void twoLinesTypedRunAsOnTheCommandLine() {
        QFETCH(QStringList, options);
        QFETCH(QString, first);
        QFETCH(QString, second);
        config_->ApplySettingChange(ReadSettingOption("--lines", ""));
        for (qsizetype i = 0; i < options.size(); ++i) {
            const std::string name = options[i].toStdString();
            const std::string value = SettingOptionTakesValue(name) ? options[++i].toStdString() : "";
            config_->ApplySettingChange(ReadSettingOption(name, value));
        }
        QTRY_VERIFY(form_->LinesToolButton->isVisible());

        // Typed as a user types it: the first line in the field, Enter, the second in the editor.
        form_->StringEdit->setFocus();
        QTest::keyClicks(form_->StringEdit, first);
        QTest::keyClick(form_->StringEdit, Qt::Key_Return);
        LinesEditor& editor = *form_->LinesEditorBox;
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.Text(), first + u'\n');
        QTest::keyClicks(editor.LinesEdit, second);
        QTest::mouseClick(editor.OkButton, Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        const QString lines = first + u'\n' + second;
        QCOMPARE(form_->StringEdit->text(), lines);
        QCOMPARE(form_->StringEdit->toolTip(), lines);

        prompts_->fontAnswers.push_back(Choice("DejaVu Sans", 30));
        form_->FontToolButtonClick();
        form_->OutputToolButtonClick();
        QVERIFY2(prompts_->shown.empty(), qPrintable(prompts_->Texts("message").join(u'|')));
        const QString txt = form_->TxtMemo->toPlainText();
        QVERIFY(!txt.isEmpty());

        // The command line over settings of its own, given the same options and the same lines.
        WriteAll(*folder_ / "empty.ini", QByteArray());
        const QStringList common =
            QStringList{"--text",   lines, "--font",     "DejaVu Sans",
                        "--points", "30",  "--settings", QPath(*folder_, "empty.ini"),
                        "--lines"} +
            options;
        int status = -1;
        const QByteArray cliTxt = RunCommandLine(common + QStringList{"--txt", "-"}, &status);
        QCOMPARE(status, 0);
        QCOMPARE(cliTxt.toStdString(), TextFileBytes(txt.toStdString()));
        const QByteArray cliNc = RunCommandLine(common + QStringList{"--nc", "-"}, &status);
        QCOMPARE(status, 0);
        QCOMPARE(cliNc.toStdString(), TextFileBytes(form_->NcMemo->toPlainText().toStdString()));

        // One line of the same text is other lettering: the lines did count.
        form_->StringEdit->setText(first + u' ' + second);
        form_->OutputToolButtonClick();
        QVERIFY(form_->TxtMemo->toPlainText() != txt);
    }

    // By default the field is the one line it always was; with lines on, editing in the field
    // keeps the lines, and Cancel leaves the field as it was.
    void theFieldFollowsTheLinesSetting() {
        QTRY_VERIFY(!form_->LinesToolButton->isVisible());
        form_->StringEdit->setFocus();
        QTest::keyClicks(form_->StringEdit, QStringLiteral("AB"));
        QTest::keyClick(form_->StringEdit, Qt::Key_Return);
        QVERIFY(!form_->LinesEditorBox->isVisible());
        QCOMPARE(form_->StringEdit->text(), QStringLiteral("AB"));

        config_->ApplySettingChange(ReadSettingOption("--lines", ""));
        QTRY_VERIFY(form_->LinesToolButton->isVisible());
        form_->StringEdit->setText(QStringLiteral("A\nB"));
        form_->StringEdit->setCursorPosition(3);
        QTest::keyClicks(form_->StringEdit, QStringLiteral("C"));
        QCOMPARE(form_->StringEdit->text(), QStringLiteral("A\nBC"));

        // The button opens the lines as they are; Enter in the editor starts a line there.
        QTest::mouseClick(form_->LinesToolButton, Qt::LeftButton);
        LinesEditor& editor = *form_->LinesEditorBox;
        QVERIFY(editor.isVisible());
        QTest::keyClick(editor.LinesEdit, Qt::Key_Return);
        QTest::keyClicks(editor.LinesEdit, QStringLiteral("D"));
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.Text(), QStringLiteral("A\nBC\nD"));
        QTest::mouseClick(editor.CancelButton, Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        QCOMPARE(form_->StringEdit->text(), QStringLiteral("A\nBC"));
        // Ctrl+Enter is OK from the keyboard.
        QTest::keyClick(form_->StringEdit, Qt::Key_Return);
        QVERIFY(editor.isVisible());
        QTest::keyClick(editor.LinesEdit, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!editor.isVisible());
        QCOMPARE(form_->StringEdit->text(), QStringLiteral("A\nBC\n"));

        // Lines off again: the button goes, and so does the tool tip.
        auto* box = qobject_cast<QCheckBox*>(config_->ControlOf(SettingOf(&Settings::TxtLines)));
        QVERIFY(box);
        box->setChecked(false);
        QTRY_VERIFY(!form_->LinesToolButton->isVisible());
        QVERIFY(form_->StringEdit->toolTip().isEmpty());
    }
};

TRACEMILL_WINDOW_TEST_MAIN(LinesFieldTest)
#include "lines_field_test.moc"
