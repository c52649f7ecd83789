// The four save commands: refusal without data, the shared remembered path, the extension
// completion, the bytes written and a target that cannot be written.
#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>
#include <sys/stat.h>

#include "app/memo_edit.h"
#include "window_test_support.h"

using namespace tracemill;
using namespace tracemill::testing;

namespace {

// Drives the main window's font bitmap, outline bitmap, coordinate text and NC program save
// commands through their menu actions, and checks the files and prompts that result. Tests queue
// answers in prompts_ before triggering an action, then read back the offers and messages recorded
// there and the bytes in folder_. The enumerators also index the arrays of file names in the
// tests, so their order has to match those arrays. Every test starts from new windows, and most
// select a font first, because without the images the commands refuse to save.
enum Command { FontBmp, OutlineBmp, Txt, Nc };

}  // namespace

// Lets a Command travel through the QVariant-based test tables, as addColumn and QFETCH need. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Command)

class SaveTest : public QObject, protected WindowFixture {
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each data row, not just once per function, so no
    // remembered path or queued answer carries over from one row to the next.
    void init();
    void cleanup();
    // Qt Test pairs a table with its test by the _data suffix; renaming one of the two means
    // renaming the other.
    void everyCommandRefusesBeforeAnyData_data();
    void everyCommandRefusesBeforeAnyData();
    void afterFontSelectionImagesAreBlankAndTextsEmpty();
    void afterARunEveryResultIsWrittenAsItStands();
    void extensionIsAddedWhereTheNameLacksIt_data();
    void extensionIsAddedWhereTheNameLacksIt();
    void theChosenPathIsRememberedAcrossCommands();
    void cancelWritesNothing();
    void unwritableTargetIsReportedAndLeftAlone();

private:
    QAction* Action(Command command) const;
    void SelectFont();
    // A font selection and a program on the "nc" page, as if typed there.
    void SelectFontAndTypeProgram();
};

void SaveTest::init() { QVERIFY(OpenWindows(Shown::No)); }

void SaveTest::cleanup() { CloseWindows(); }

QAction* SaveTest::Action(Command command) const {
    switch (command) {
    case FontBmp: return form_->SaveFontBmpMenuItem;
    case OutlineBmp: return form_->SaveOutlineBmpMenuItem;
    case Txt: return form_->SaveTxtMenuItem;
    case Nc: return form_->SaveNcMenuItem;
    }
    // Reached only with a value outside the enumeration; callers use the result without a null
    // check.
    return nullptr;
}

// The font answer has to be queued before the click, which asks for it at once. A QVERIFY that
// fails in here leaves only this helper: the test is marked as failed, but its caller runs on.
void SaveTest::SelectFont() {
    prompts_->fontAnswers.push_back(Choice("IPAGothic", 48));
    form_->FontToolButton->click();
    QVERIFY(form_->FontImage().has_value());
}

void SaveTest::SelectFontAndTypeProgram() {
    SelectFont();
    form_->NcMemo->setPlainText(QStringLiteral("%\n"));
}

void SaveTest::everyCommandRefusesBeforeAnyData_data() {
    QTest::addColumn<Command>("command");
    QTest::newRow("font image") << FontBmp;
    QTest::newRow("outline image") << OutlineBmp;
    QTest::newRow("coordinate text") << Txt;
    QTest::newRow("nc program") << Nc;
}

void SaveTest::everyCommandRefusesBeforeAnyData() {
    QFETCH(Command, command);
    // Even with text typed into the pages: the images are what counts as data.
    form_->TxtMemo->setPlainText(QStringLiteral("1 2 \n\n"));
    form_->NcMemo->setPlainText(QStringLiteral("%\n"));
    // Queued although no dialog is expected: a command that did ask would get a usable name and
    // leave a file, which the last check would find.
    prompts_->saveAnswers.push_back(QPath(*folder_, "out"));
    Action(command)->trigger();
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    QCOMPARE(prompts_->shown[0].kind, QStringLiteral("message"));
    QCOMPARE(prompts_->shown[0].text, QStringLiteral("ﾃﾞｰﾀが存在しません"));
    QVERIFY(prompts_->saveOffers.empty());
    // The wildcard covers whichever extension the command would have added to "out".
    QVERIFY(QDir(QPath(*folder_, "")).entryList(QStringList{"out*"}).isEmpty());
}

void SaveTest::afterFontSelectionImagesAreBlankAndTextsEmpty() {
    SelectFont();
    // Indexed by Command, so names[Txt] is "coords". There is no entry for Nc, which is why the
    // loop stops at Txt. The names carry no extension; the commands complete them.
    const QString names[] = {"font", "outline", "coords"};
    for (Command command : {FontBmp, OutlineBmp, Txt}) {
        prompts_->saveAnswers.push_back(QPath(*folder_, qPrintable(names[command])));
        Action(command)->trigger();
    }
    QVERIFY(prompts_->shown.empty());
    // An empty "nc" page holds no program.
    Action(Nc)->trigger();
    // Three offers for four commands: the NC command refuses before it opens a dialog.
    QCOMPARE(prompts_->saveOffers.size(), std::size_t{3});
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    QCOMPARE(prompts_->shown[0].text, QStringLiteral("ﾃﾞｰﾀが存在しません"));
    QVERIFY(!QFile::exists(QPath(*folder_, "prog.nc")));
    for (const char* bmp : {"font.bmp", "outline.bmp"}) {
        const QByteArray bytes = ReadAll(QPath(*folder_, bmp));
        QVERIFY(bytes.startsWith("BM"));
        QImage image;
        QVERIFY(image.loadFromData(bytes, "BMP"));
        // The blank images already have the full size of the default work area, 450 by 150.
        QCOMPARE(image.size(), QSize(450, 150));
    }
    // Unlike the NC program, an empty coordinate text is saved, as a file of zero bytes with no
    // line end added.
    QCOMPARE(ReadAll(QPath(*folder_, "coords.txt")), QByteArray());
}

void SaveTest::afterARunEveryResultIsWrittenAsItStands() {
    SelectFont();
    form_->StringEdit->setText(QStringLiteral("文A"));
    form_->OutputToolButton->click();
    QVERIFY(prompts_->shown.empty());
    // Edited by hand on the pages: saved with the edits, line ends as CR LF.
    form_->TxtMemo->setPlainText(form_->TxtMemo->toPlainText() + QStringLiteral("手で追加 \n"));
    const QString nc = form_->NcMemo->toPlainText();

    const QString names[] = {"font.bmp", "outline.bmp", "coords.txt", "prog.nc"};
    for (Command command : {FontBmp, OutlineBmp, Txt, Nc}) {
        prompts_->saveAnswers.push_back(QPath(*folder_, qPrintable(names[command])));
        Action(command)->trigger();
    }
    QVERIFY(prompts_->shown.empty());

    QImage font, outline;
    QVERIFY(font.load(QPath(*folder_, "font.bmp"), "BMP"));
    QVERIFY(outline.load(QPath(*folder_, "outline.bmp"), "BMP"));
    // QImage equality also compares the pixel format, and a loaded BMP may come back in another
    // one, so both files are converted before the comparison.
    QCOMPARE(font.convertToFormat(QImage::Format_RGB32), *form_->FontImage());
    QCOMPARE(outline.convertToFormat(QImage::Format_RGB32), *form_->OutlineImage());

    QByteArray txt = form_->TxtMemo->toPlainText().toUtf8();
    // toPlainText separates lines with a bare LF, so the expected bytes are built by widening each
    // one to CR LF.
    txt.replace("\n", "\r\n");
    QCOMPARE(ReadAll(QPath(*folder_, "coords.txt")), txt);
    QVERIFY(txt.endsWith("手で追加 \r\n"));
    QByteArray program = nc.toUtf8();
    program.replace("\n", "\r\n");
    const QByteArray written = ReadAll(QPath(*folder_, "prog.nc"));
    QCOMPARE(written, program);
    QVERIFY(written.startsWith("%\r\nO1321\r\nG92X0Y0Z50.\r\n"));
    QVERIFY(written.endsWith("M30\r\n%\r\n"));

    // Saving again replaces the file without a question.
    form_->NcMemo->setPlainText(QStringLiteral("%"));
    prompts_->saveAnswers.push_back(QPath(*folder_, "prog.nc"));
    form_->SaveNcMenuItem->trigger();
    // A last line without a line end gets one: "%" becomes "%\r\n". The program saved above
    // already ended in one and got no second.
    QCOMPARE(ReadAll(QPath(*folder_, "prog.nc")), QByteArray("%\r\n"));
    QVERIFY(prompts_->shown.empty());
}

void SaveTest::extensionIsAddedWhereTheNameLacksIt_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("bare name") << FontBmp << "letters"
                               << "letters.bmp";
    QTest::newRow("upper case kept") << OutlineBmp << "LETTERS.BMP"
                                     << "LETTERS.BMP";
    QTest::newRow("mixed case kept") << FontBmp << "Letters.Bmp"
                                     << "Letters.Bmp";
    // The extension counts wherever it stands in the name and in either case, so "letters.bmp.old"
    // is left alone. Only the command's own extension counts: "name.txt" saved as NC becomes
    // "name.txt.nc".
    QTest::newRow("inside the name") << FontBmp << "letters.bmp.old"
                                     << "letters.bmp.old";
    QTest::newRow("other extension") << Nc << "name.txt"
                                     << "name.txt.nc";
    QTest::newRow("nc for the text") << Txt << "name.nc"
                                     << "name.nc.txt";
    QTest::newRow("japanese name") << Txt << "座標"
                                   << "座標.txt";
}

void SaveTest::extensionIsAddedWhereTheNameLacksIt() {
    QFETCH(Command, command);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    SelectFontAndTypeProgram();
    const QString path = QPath(*folder_, "") + QLatin1Char('/') + chosen;
    prompts_->saveAnswers.push_back(path);
    Action(command)->trigger();
    QVERIFY(prompts_->shown.empty());
    const QStringList files = QDir(QPath(*folder_, "")).entryList(QDir::Files);
    // Compares with the directory listing, which gives the name's exact case, and prints the files
    // found when the expected one is absent.
    QVERIFY2(files.contains(written), qPrintable(files.join(QLatin1Char(' '))));
    QCOMPARE(form_->SavePath(), path);  // remembered as chosen
}

void SaveTest::theChosenPathIsRememberedAcrossCommands() {
    SelectFontAndTypeProgram();
    const QString a = QPath(*folder_, "a.bmp");
    prompts_->saveAnswers.push_back(a);
    form_->SaveFontBmpMenuItem->trigger();
    // The text command proposes a.bmp; accepting it writes a.bmp.txt.
    prompts_->saveAnswers.push_back(a);
    form_->SaveTxtMenuItem->trigger();
    QCOMPARE(prompts_->saveOffers.size(), std::size_t{2});
    // Nothing has been saved yet in these windows, so the first dialog proposes no name.
    QVERIFY(prompts_->saveOffers[0].proposed.isEmpty());
    QCOMPARE(prompts_->saveOffers[0].filter, QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ画像(*.bmp)"));
    QCOMPARE(prompts_->saveOffers[1].proposed, a);
    QCOMPARE(prompts_->saveOffers[1].filter, QStringLiteral("Jw座標ﾃｷｽﾄ(*.txt)"));
    QVERIFY(QFile::exists(QPath(*folder_, "a.bmp.txt")));

    // A name that got an extension added is remembered without it.
    const QString b = QPath(*folder_, "b");
    prompts_->saveAnswers.push_back(b);
    form_->SaveNcMenuItem->trigger();
    QVERIFY(QFile::exists(QPath(*folder_, "b.nc")));
    form_->SaveOutlineBmpMenuItem->trigger();  // cancelled
    // Offers are numbered across commands: 2 is the NC save and 3 the cancelled outline save,
    // since a dialog is recorded even when no answer is queued for it.
    QCOMPARE(prompts_->saveOffers[2].filter, QStringLiteral("NCﾃﾞｰﾀ(*.nc)"));
    QCOMPARE(prompts_->saveOffers[3].proposed, b);
    QCOMPARE(prompts_->saveOffers[3].filter, QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ画像(*.bmp)"));
}

void SaveTest::cancelWritesNothing() {
    SelectFontAndTypeProgram();
    prompts_->saveAnswers.push_back(QPath(*folder_, "kept"));
    form_->SaveTxtMenuItem->trigger();
    // The only queued answer went to the text save, so these four dialogs count as cancelled; with
    // the first that makes five offers.
    for (Command command : {FontBmp, OutlineBmp, Txt, Nc}) Action(command)->trigger();
    QCOMPARE(prompts_->saveOffers.size(), std::size_t{5});
    QVERIFY(prompts_->shown.empty());
    // The pattern would also catch kept.bmp or kept.nc, had a cancelled command fallen back on the
    // remembered path.
    QCOMPARE(QDir(QPath(*folder_, "")).entryList(QStringList{"kept*"}), QStringList{"kept.txt"});
    // A cancelled dialog leaves the remembered path as it was.
    QCOMPARE(form_->SavePath(), QPath(*folder_, "kept"));
}

void SaveTest::unwritableTargetIsReportedAndLeftAlone() {
    SelectFont();
    // A read-only file: refused, and its content stays.
    const QString readOnly = QPath(*folder_, "locked.nc");
    WriteAll(*folder_ / "locked.nc", "old");
    QVERIFY(::chmod(qPrintable(readOnly), 0444) == 0);
    form_->NcMemo->setPlainText(QStringLiteral("%\n"));
    prompts_->saveAnswers.push_back(readOnly);
    form_->SaveNcMenuItem->trigger();
    QCOMPARE(prompts_->shown.size(), std::size_t{1});
    // A failed write arrives as an exception, whereas the refusal for lack of data is a plain
    // message.
    QCOMPARE(prompts_->shown[0].kind, QStringLiteral("exception"));
    QCOMPARE(prompts_->shown[0].text,
             QStringLiteral("ファイル %1 を作成できません: 書き込む権限がありません").arg(readOnly));
    QCOMPARE(ReadAll(readOnly), QByteArray("old"));

    // A folder that does not exist: the message names the completed target.
    const QString missing = QPath(*folder_, "no-such-folder") + QStringLiteral("/font");
    prompts_->saveAnswers.push_back(missing);
    form_->SaveFontBmpMenuItem->trigger();
    QCOMPARE(prompts_->shown.size(), std::size_t{2});
    QCOMPARE(prompts_->shown[1].text, QStringLiteral("ファイル %1 を作成できません: ﾌｫﾙﾀﾞがありません")
                                          .arg(missing + QStringLiteral(".bmp")));
    QVERIFY(!QFile::exists(missing + QStringLiteral(".bmp")));
    // Still remembered: the user gets the same name back to correct.
    QCOMPARE(form_->SavePath(), missing);
}

TRACEMILL_WINDOW_TEST_MAIN(SaveTest)
#include "save_test.moc"
