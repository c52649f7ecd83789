// Jobs in the window: saved and opened again they make the same data, the command line makes
// the same from the same file, and a font that is not installed is used only when agreed to.
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

#include "app/config_form.h"
#include "app/job_menu.h"
#include "app/memo_edit.h"
#include "settings/setting_options.h"
#include "window_test_support.h"

using namespace tracemill;
using namespace tracemill::testing;

class JobMenuTest : public QObject, protected WindowFixture {
    Q_OBJECT
private slots:
    void init() { QVERIFY(OpenWindows(Shown::No)); }
    void cleanup() { CloseWindows(); }

    void savedAndOpenedMakesTheSameData() {
        JobMenu& jobs = *form_->Jobs();
        prompts_->fontAnswers.push_back(Choice("IPAGothic", 30, Qt::red));
        form_->FontToolButtonClick();
        form_->StringEdit->setText(QStringLiteral("AB CDE"));
        for (const auto& [option, value] :
             {std::pair{"--arc-radius", "20"}, std::pair{"--arc-angle", "120"},
              std::pair{"--align", "right"}, std::pair{"--rotate", "90"}, std::pair{"--height", "7.5mm"},
              std::pair{"--work", "60x40"}})
            config_->ApplySettingChange(ReadSettingOption(option, value));
        form_->OutputToolButtonClick();
        QVERIFY(prompts_->shown.empty());
        const QString txt = form_->TxtMemo->toPlainText();
        const QString nc = form_->NcMemo->toPlainText();
        QVERIFY(!txt.isEmpty());

        const QString path = QPath(*folder_, "plate.job");
        QVERIFY(jobs.Save(path));
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tracemill - plate"));

        // The command line runs the same job to the same texts.
        int status = -1;
        const QByteArray cliTxt = RunCommandLine({"--job", path, "--txt", "-"}, &status);
        QCOMPARE(status, 0);
        QCOMPARE(QString::fromUtf8(cliTxt).remove(QLatin1Char('\r')), txt);

        // Everything changed back, then the job opened again.
        form_->StringEdit->setText(QStringLiteral("x"));
        prompts_->fontAnswers.push_back(Choice("DejaVu Sans", 12));
        form_->FontToolButtonClick();
        config_->ApplySettingChange(ReadSettingOption("--rotate", "0"));
        config_->ApplySettingChange(ReadSettingOption("--align", "left"));
        QVERIFY(jobs.Open(path));
        QCOMPARE(form_->StringEdit->text(), QStringLiteral("AB CDE"));
        QCOMPARE(form_->LetteringColor(), QColor(Qt::red));
        form_->OutputToolButtonClick();
        QVERIFY(prompts_->shown.empty());
        QCOMPARE(form_->TxtMemo->toPlainText(), txt);
        QCOMPARE(form_->NcMemo->toPlainText(), nc);

        QCOMPARE(jobs.Recent().size(), std::size_t{1});
        QCOMPARE(jobs.RecentMenu->actions().size(), qsizetype(1));
    }

    // A single-stroke font chosen beside the system's is drawn and traced by the window, kept
    // by a job, offered again by the font dialog, and run to the same texts by the command line.
    void singleStrokeFontIsUsedKeptAndRunAlike() {
        JobMenu& jobs = *form_->Jobs();
        const QString strokes = QStringLiteral("/usr/share/hershey-fonts/futural.jhf");
        form_->StringEdit->setText(QStringLiteral("AB 12"));
        prompts_->fontAnswers.push_back(Choice("IPAGothic", 30));
        form_->FontToolButtonClick();
        form_->OutputToolButtonClick();
        const QString outlined = form_->TxtMemo->toPlainText();

        FontChoice choice = Choice("IPAGothic", 30);
        choice.strokeFile = strokes;
        prompts_->fontAnswers.push_back(choice);
        form_->FontToolButtonClick();
        form_->OutputToolButtonClick();
        QVERIFY(prompts_->shown.empty());
        const QString txt = form_->TxtMemo->toPlainText();
        QVERIFY(!txt.isEmpty());
        QVERIFY(txt != outlined);

        // Chosen again, the dialog starts from the single-stroke font in use.
        prompts_->fontAnswers.push_back(std::nullopt);
        form_->FontToolButtonClick();
        QCOMPARE(prompts_->strokeFilesOffered.back(), strokes);

        const QString path = QPath(*folder_, "strokes.job");
        QVERIFY(jobs.Save(path));
        int status = -1;
        const QByteArray cliTxt = RunCommandLine({"--job", path, "--txt", "-"}, &status);
        QCOMPARE(status, 0);
        QCOMPARE(QString::fromUtf8(cliTxt).remove(QLatin1Char('\r')), txt);
        const QByteArray byFile = RunCommandLine(
            {"--text", "AB 12", "--font-file", strokes, "--points", "30", "--txt", "-"}, &status);
        QCOMPARE(status, 0);
        QCOMPARE(QString::fromUtf8(byFile).remove(QLatin1Char('\r')), txt);

        prompts_->fontAnswers.push_back(Choice("IPAGothic", 30));
        form_->FontToolButtonClick();
        QVERIFY(jobs.Open(path));
        form_->OutputToolButtonClick();
        QCOMPARE(form_->TxtMemo->toPlainText(), txt);
    }

    void fontNotInstalledIsUsedOnlyWhenAgreed() {
        JobMenu& jobs = *form_->Jobs();
        const QString path = QPath(*folder_, "missing.job");
        testing_support::WriteBytes(*folder_ / "missing.job",
                                    "[job]\r\nText=ABC\r\nFont=No Such Family 123\r\n");
        prompts_->confirmAnswer = false;
        QVERIFY(!jobs.Open(path));
        QCOMPARE(prompts_->Texts("confirm").size(), qsizetype(1));
        QVERIFY(form_->StringEdit->text().isEmpty());
        prompts_->confirmAnswer = true;
        QVERIFY(jobs.Open(path));
        QCOMPARE(form_->StringEdit->text(), QStringLiteral("ABC"));
    }
};

TRACEMILL_WINDOW_TEST_MAIN(JobMenuTest)
#include "job_menu_test.moc"
