// The real dialogs as the user meets them: Qt's stock texts in Japanese, and the font dialog
// answered by keys from every field, opening on an upright style, with a sample that shows
// the colour and Japanese letters.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTreeView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSizeGrip>
#include <QTimer>
#include <functional>

#include "app/font_dialog.h"
#include "window_test_support.h"

using namespace tracemill;
using namespace tracemill::testing;

namespace {

// Runs the action on the modal dialog of type T as soon as it is up, from inside its loop.
template <class T>
void WhenShown(std::function<void(T*)> action) {
    // Call this before the code that opens the dialog, since that code blocks in the dialog's own
    // event loop. The timer ticks every 10 ms inside that loop, which is where the action gets its
    // turn. It has no parent, so it has to delete itself.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // The cast gives null while no modal widget is up or when it is of another type. Returning
        // without stopping the timer means the next tick looks again.
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before the action runs, because an action may process events itself, as the wait
        // in the save dialog test does. A timer still ticking would then start the same action a
        // second time.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

// Sorted because the platform's style decides the order of the buttons. A caller has to sort its
// expected list too before comparing.
QStringList ButtonTexts(const QList<QAbstractButton*>& buttons) {
    QStringList texts;
    for (const QAbstractButton* button : buttons) texts << button->text();
    texts.sort();
    return texts;
}

QStringList Rows(const QListView* list) {
    QStringList rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows << list->model()->index(row, 0).data().toString();
    return rows;
}

// Selects a row of one of the chooser's lists as a click would.
bool SelectRow(QListView* list, const QString& text) {
    // Only an exact, whole text matches, and a missing one gives -1, reported as false with the
    // list left as it was. Making the row current goes through the selection model, so whatever
    // listens for a change of row reacts.
    const int row = Rows(list).indexOf(text);
    if (row < 0) return false;
    list->setCurrentIndex(list->model()->index(row, 0));
    return true;
}

// With no current row the index is invalid and its data is empty, so the result is an empty string
// rather than a crash.
QString CurrentText(const QListView* list) { return list->currentIndex().data().toString(); }

bool HasFamily(const char* family) {
    return QFontDatabase::families().contains(QString::fromUtf8(family));
}

// The places a key can be sent to in the Enter and Esc test. A table row stores one of these
// values instead of a widget, because each row builds its own dialog and the widgets don't exist
// yet when the table is filled.
enum Field { Family, Style, Size, SizeList, Sample, WritingSystem, StrikeOut, Underline, Colour };

QWidget* FieldWidget(const FontColorDialog& dialog, Field field) {
    switch (field) {
    case Family: return dialog.FamilyList();
    case Style: return dialog.StyleList();
    case Size: return dialog.SizeEdit();
    case SizeList: {
        // The third list: the sizes.
        const auto lists = dialog.Chooser()->findChildren<QListView*>();
        // The size list has no accessor on the dialog, so it is found by elimination: the first
        // list in the chooser that is neither the family list nor the style list. Another list
        // added to the chooser could be picked up here by mistake.
        for (QListView* list : lists)
            if (list != dialog.FamilyList() && list != dialog.StyleList()) return list;
        return nullptr;
    }
    case Sample: return dialog.SampleEdit();
    case WritingSystem: return dialog.WritingSystemBox();
    case StrikeOut: return dialog.StrikeOutBox();
    case Underline: return dialog.UnderlineBox();
    case Colour: return dialog.ColorBox();
    }
    return nullptr;
}

}  // namespace

// These let the table columns and QFETCH carry the two enums inside a QVariant. The macro has to
// stand at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(Qt::Key)

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: the one ending in _data fills a table, and the slot without
    // that ending then runs once for every row of it.
    void messageBoxButtonsAreJapanese_data();
    void messageBoxButtonsAreJapanese();
    void saveDialogIsJapanese();
    void fontDialogIsJapanese();

    void enterAndEscAnswerTheWholeFontDialog_data();
    void enterAndEscAnswerTheWholeFontDialog();
    void fontDialogReturnsWhatWasChosen();
    void everyFamilyOpensOnItsUprightNormalStyle();
    void styleFollowsTheUsersOwnPick();
    void initialFontWithoutAStyleOpensUpright();
    void sampleShowsTheColourAndJapanese();
};

// The kind selects which prompt the test calls, and the buttons are the full set expected on it.
// Only the confirm row has a way to decline.
void DialogsTest::messageBoxButtonsAreJapanese_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("message") << "message" << QStringList{"OK"};
    QTest::newRow("exception") << "exception" << QStringList{"OK"};
    QTest::newRow("system error") << "system" << QStringList{"OK"};
    QTest::newRow("confirm") << "confirm" << QStringList{"OK", "キャンセル"};
}

void DialogsTest::messageBoxButtonsAreJapanese() {
    QFETCH(QString, kind);
    QFETCH(QStringList, buttons);
    QStringList shown;
    // Set up before the prompt is called, because the texts can only be read while the box is
    // open. Clicking OK then ends the box, and for the confirm row it is also what makes Confirm
    // return true.
    WhenShown<QMessageBox>([&shown](QMessageBox* box) {
        shown = ButtonTexts(box->buttons());
        box->button(QMessageBox::Ok)->click();
    });
    Prompts& prompts = CurrentPrompts();
    if (kind == "message") prompts.Message(nullptr, QStringLiteral("テスト"));
    if (kind == "exception") prompts.Exception(nullptr, QStringLiteral("テスト"));
    if (kind == "system") prompts.SystemError(nullptr, QStringLiteral("テスト"));
    if (kind == "confirm")
        QVERIFY(prompts.Confirm(nullptr, QStringLiteral("確認"), QStringLiteral("テスト")));
    buttons.sort();
    QCOMPARE(shown, buttons);
}

void DialogsTest::saveDialogIsJapanese() {
    // One subfolder, one file of the offered type and one of another type: the last must be
    // missing from the list, which proves that the filter works.
    TempFolder folder;
    QVERIFY(QDir(QPath(folder, "")).mkdir(QStringLiteral("sub")));
    WriteAll(folder / "old.nc", "%\r\n");
    WriteAll(folder / "notes.txt", "x\r\n");
    QString title, accept, cancel;
    QStringList labels;
    QMap<QString, QStringList> rows;  // name -> type, date
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        const auto* box = dialog->findChild<QDialogButtonBox*>();
        for (QAbstractButton* button : box->buttons()) {
            // The buttons are told apart by role, not by text, since the text is what the test is
            // checking.
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) accept = button->text();
            if (box->buttonRole(button) == QDialogButtonBox::RejectRole) cancel = button->text();
        }
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible()) labels << label->text();
        // The detail view, once the folder has been read.
        const auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The file model reads the folder in the background, so the rows arrive late. Two are
        // awaited, the folder and the .nc file, as the filter hides notes.txt. The result of the
        // wait is ignored: after a timeout, or without this view, the rows come out incomplete and
        // the comparison after the dialog fails.
        if (view) {
            (void)QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) >= 2; },
                                  5000);
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                // Column 0 is the name, 2 the type and 3 the date; the size in column 1 is passed
                // over. Keying a QMap by name also sorts the rows, so the order shown in the view
                // doesn't matter later.
                auto cell = [&](int column) {
                    return view->model()->index(row, column, view->rootIndex()).data().toString();
                };
                rows[cell(0)] = QStringList{cell(2), cell(3)};
            }
        }
        // Ends the dialog's loop so that ChooseSaveFile can return; rejecting it must yield no
        // file.
        dialog->reject();
    });
    QVERIFY(!CurrentPrompts().ChooseSaveFile(nullptr, QStringLiteral("NCﾃﾞｰﾀ(*.nc)"),
                                             QPath(folder, "prog")));
    QCOMPARE(accept, QStringLiteral("保存(&S)"));
    QCOMPARE(cancel, QStringLiteral("キャンセル"));
    QCOMPARE(title, QStringLiteral("名前を付けて保存"));
    QVERIFY2(labels.contains(QStringLiteral("ファイル名(&N):")), qPrintable(labels.join(", ")));
    QVERIFY2(labels.contains(QStringLiteral("ファイルの種類:")), qPrintable(labels.join(", ")));
    // The list: only folders and files of the type offered, with Japanese types and dates.
    QCOMPARE(QStringList(rows.keys()), (QStringList{"old.nc", "sub"}));
    QCOMPARE(rows["sub"].value(0), QStringLiteral("フォルダ"));
    // The expected date is formatted with an explicit Japanese locale, because the process runs
    // under an English one. It is read from the folder itself, so the test holds no fixed time.
    const QDateTime modified = QFileInfo(QPath(folder, "sub")).lastModified();
    QCOMPARE(rows["sub"].value(1),
             QLocale(QLocale::Japanese, QLocale::Japan).toString(modified, QLocale::ShortFormat));
}

void DialogsTest::fontDialogIsJapanese() {
    FontColorDialog dialog(nullptr, WindowFont(), Qt::black);
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) texts << group->title();
    // This dialog is never shown, so isVisible would be false for every button. isVisibleTo asks
    // whether a button would appear if the dialog did, which leaves out those hidden on purpose.
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&dialog)) texts << button->text();
    for (const char* expected :
         {"フォント(&F)", "フォントスタイル(&Y)", "サイズ(&S)", "文字飾り", "取り消し線(&K)", "下線(&U)",
          "サンプル", "言語(&I)", "色(&C):", "OK", "キャンセル"})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
    // The colour names too.
    QCOMPARE(dialog.ColorBox()->itemText(0), QStringLiteral("黒"));
    QCOMPARE(dialog.ColorBox()->itemText(15), QStringLiteral("白"));
    // A colour that matches none of the named entries has to show up as the custom entry instead
    // of being changed to a named one.
    FontColorDialog custom(nullptr, WindowFont(), QColor(1, 2, 3));
    QCOMPARE(custom.ColorBox()->currentText(), QStringLiteral("カスタム"));
}

void DialogsTest::enterAndEscAnswerTheWholeFontDialog_data() {
    QTest::addColumn<Field>("field");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("result");
    const std::pair<const char*, Field> fields[] = {
        {"family", Family},        {"style", Style},         {"size", Size},
        {"size list", SizeList},   {"sample", Sample},       {"writing system", WritingSystem},
        {"strike-out", StrikeOut}, {"underline", Underline}, {"colour", Colour},
    };
    // Nine fields with two keys each give 18 rows, named like "family/Esc"; the two keypad rows
    // below bring the table to 20.
    for (const auto& [name, field] : fields) {
        QTest::addRow("%s/Esc", name) << field << Qt::Key_Escape << int(QDialog::Rejected);
        QTest::addRow("%s/Return", name) << field << Qt::Key_Return << int(QDialog::Accepted);
    }
    QTest::addRow("family/keypad Enter") << Family << Qt::Key_Enter << int(QDialog::Accepted);
    QTest::addRow("size/keypad Enter") << Size << Qt::Key_Enter << int(QDialog::Accepted);
}

void DialogsTest::enterAndEscAnswerTheWholeFontDialog() {
    QFETCH(Field, field);
    QFETCH(Qt::Key, key);
    QFETCH(int, result);
    FontColorDialog dialog(nullptr, WindowFont(), Qt::black);
    // Rejected is 0, which is also the result a new dialog starts with. With -1 in place, a dialog
    // that ignored Esc can't pass for one that was rejected.
    dialog.setResult(-1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget* widget = FieldWidget(dialog, field);
    QVERIFY(widget);
    widget->setFocus();
    // A real keypad Enter arrives with the keypad modifier, so the simulated one carries it too;
    // Return comes without.
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(widget, key, modifiers);
    // The whole dialog has answered; the chooser inside it is still in place.
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
    // Once the dialog is hidden, isVisible is false for everything in it. Asking relative to the
    // dialog shows whether the chooser was hidden in its own right, as happens when it takes the
    // key as its own answer.
    QVERIFY(dialog.Chooser()->isVisibleTo(&dialog));
}

void DialogsTest::fontDialogReturnsWhatWasChosen() {
    // Through the program's own prompts, as the font command opens the dialog.
    // A dialog that stays open after the key is closed here, so that the test can fail.
    bool stayedOpen = false;
    auto closeIfOpen = [&stayedOpen](FontColorDialog* dialog) {
        if (!dialog->isVisible()) return;
        stayedOpen = true;
        dialog->reject();
    };
    WhenShown<FontColorDialog>([&](FontColorDialog* dialog) {
        SelectRow(dialog->FamilyList(), QStringLiteral("DejaVu Sans"));
        dialog->SizeEdit()->setText(QStringLiteral("20"));
        dialog->ColorBox()->setCurrentIndex(dialog->ColorBox()->findText(QStringLiteral("赤")));
        QTest::keyClick(dialog->SizeEdit(), Qt::Key_Return);
        closeIfOpen(dialog);
    });
    const std::optional<FontChoice> choice = CurrentPrompts().ChooseFont(nullptr, WindowFont(), {});
    QVERIFY(!stayedOpen);
    QVERIFY(choice);
    QVERIFY(choice->strokeFile.isEmpty());
    QCOMPARE(choice->font.family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(choice->font.style(), QFont::StyleNormal);
    QCOMPARE(choice->font.weight(), QFont::Normal);
    QCOMPARE(choice->font.pointSize(), 20);
    QCOMPARE(choice->color, QColor(Qt::red));

    // A family is picked before Esc, so the empty result shows that cancelling drops a change
    // already made.
    WhenShown<FontColorDialog>([&](FontColorDialog* dialog) {
        SelectRow(dialog->FamilyList(), QStringLiteral("DejaVu Sans"));
        QTest::keyClick(dialog->FamilyList(), Qt::Key_Escape);
        closeIfOpen(dialog);
    });
    QVERIFY(!CurrentPrompts().ChooseFont(nullptr, WindowFont(), {}));
    QVERIFY(!stayedOpen);

    // The system's single-stroke fonts are offered beside its own; the one in use comes first
    // selected, and "none" gives it up.
    const QString futural = QStringLiteral("/usr/share/hershey-fonts/futural.jhf");
    QString offered;
    WhenShown<FontColorDialog>([&](FontColorDialog* dialog) {
        QComboBox* box = dialog->StrokeFontBox();
        offered = box->currentData().toString();
        // A missing name gives -1 and entry 0 stands for no stroke font, so a real font has to be
        // found above 0.
        QVERIFY(box->findText(QStringLiteral("rowmans")) > 0);
        box->setCurrentIndex(box->findText(QStringLiteral("rowmans")));
        QTest::keyClick(dialog->SizeEdit(), Qt::Key_Return);
        closeIfOpen(dialog);
    });
    const std::optional<FontChoice> strokes =
        CurrentPrompts().ChooseFont(nullptr, WindowFont(), futural);
    QCOMPARE(offered, futural);
    QVERIFY(strokes);
    QCOMPARE(strokes->strokeFile, QStringLiteral("/usr/share/hershey-fonts/rowmans.jhf"));
    WhenShown<FontColorDialog>([&](FontColorDialog* dialog) {
        dialog->StrokeFontBox()->setCurrentIndex(0);
        QTest::keyClick(dialog->SizeEdit(), Qt::Key_Return);
        closeIfOpen(dialog);
    });
    const std::optional<FontChoice> none = CurrentPrompts().ChooseFont(nullptr, WindowFont(), futural);
    // Choosing no stroke font is still an accepted choice: the result has a value with an empty
    // stroke file, unlike the empty result of a cancelled dialog.
    QVERIFY(none);
    QVERIFY(none->strokeFile.isEmpty());
}

void DialogsTest::everyFamilyOpensOnItsUprightNormalStyle() {
    // Whatever order the font database gives a family's styles in, the upright style of
    // normal weight and width is offered first and selected.
    FontColorDialog dialog(nullptr, WindowFont(), Qt::black);
    int slantedFirst = 0;
    for (const QString& family : Rows(dialog.FamilyList())) {
        const QStringList databaseOrder = QFontDatabase::styles(family);
        // Counts the families where simply taking the database's first style would open on a
        // slanted one. The check for an empty list has to come first, as first() needs an element.
        if (!databaseOrder.isEmpty() && FontColorDialog::TraitsOf(family, databaseOrder.first()).slanted)
            ++slantedFirst;
        // One dialog serves all families, and no style is ever picked by hand in this loop. A
        // picked style is carried over to the next family and would spoil the check.
        QVERIFY(SelectRow(dialog.FamilyList(), family));
        const QStringList styles = Rows(dialog.StyleList());
        QVERIFY2(!styles.isEmpty(), qPrintable(family));
        QCOMPARE(CurrentText(dialog.StyleList()), styles.first());
        const auto first = FontColorDialog::TraitsOf(family, styles.first());
        for (const QString& style : styles) {
            const auto other = FontColorDialog::TraitsOf(family, style);
            // None is nearer to upright, normal weight and width than the first.
            QVERIFY2(first.slanted <= other.slanted, qPrintable(family + "/" + style));
            // Weight only counts between styles of equal slant. An upright Bold (700) therefore
            // goes before a Light Italic (300), while among upright styles Light, 100 away from
            // Normal (400), goes before Bold, 300 away.
            if (first.slanted == other.slanted)
                QVERIFY2(
                    std::abs(first.weight - QFont::Normal) <= std::abs(other.weight - QFont::Normal),
                    qPrintable(family + "/" + style));
        }
        // What the dialog hands back is that style.
        const QFont chosen = dialog.Choice().font;
        QCOMPARE(chosen.family(), family);
        // Comparing with StyleNormal covers italic and oblique alike, since the traits hold a
        // single slanted flag for both.
        QCOMPARE(chosen.style() != QFont::StyleNormal, first.slanted);
        QCOMPARE(int(chosen.weight()), first.weight);
    }
    if (HasFamily("DejaVu Sans")) {
        QVERIFY(SelectRow(dialog.FamilyList(), QStringLiteral("DejaVu Sans")));
        // This family calls its normal upright style "Book", so a search for a name such as
        // "Regular" would not find it.
        QCOMPARE(CurrentText(dialog.StyleList()), QStringLiteral("Book"));
        QVERIFY(!dialog.Choice().font.italic());
    }
    // Fonts whose database order starts slanted are what this guards against.
    if (slantedFirst == 0) qWarning("no family here lists a slanted style first");
}

void DialogsTest::styleFollowsTheUsersOwnPick() {
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "IPAGothic"})
        if (!HasFamily(family)) QSKIP("test fonts missing");
    FontColorDialog dialog(nullptr, WindowFont(), Qt::black);
    QVERIFY(SelectRow(dialog.FamilyList(), QStringLiteral("DejaVu Sans")));
    QVERIFY(SelectRow(dialog.StyleList(), QStringLiteral("Bold")));
    // A family without a bold style shows its only one; back again, bold is still wanted.
    QVERIFY(SelectRow(dialog.FamilyList(), QStringLiteral("IPAGothic")));
    // Falling back to the only style there is must not overwrite the remembered pick, or the
    // return to DejaVu Sans would show Book instead of Bold.
    QCOMPARE(CurrentText(dialog.StyleList()), QStringLiteral("Regular"));
    QVERIFY(SelectRow(dialog.FamilyList(), QStringLiteral("DejaVu Sans")));
    QCOMPARE(CurrentText(dialog.StyleList()), QStringLiteral("Bold"));
    // A slanted style asked for finds the other family's slanted style, whatever its name.
    if (!Rows(dialog.StyleList()).contains(QStringLiteral("Oblique")))
        QSKIP("DejaVu Sans has no oblique style here");
    // The new pick replaces Bold altogether, so the other family is expected to open on Italic and
    // not on Bold Italic.
    QVERIFY(SelectRow(dialog.StyleList(), QStringLiteral("Oblique")));
    QVERIFY(SelectRow(dialog.FamilyList(), QStringLiteral("DejaVu Serif")));
    QCOMPARE(CurrentText(dialog.StyleList()), QStringLiteral("Italic"));
    QVERIFY(dialog.Choice().font.italic());
}

void DialogsTest::initialFontWithoutAStyleOpensUpright() {
    if (!HasFamily("DejaVu Sans")) QSKIP("test font missing");
    // The font is built from a family and a size alone, so it has no style name for the dialog to
    // look up.
    FontColorDialog dialog(nullptr, QFont(QStringLiteral("DejaVu Sans"), 12), Qt::black);
    QCOMPARE(CurrentText(dialog.FamilyList()), QStringLiteral("DejaVu Sans"));
    QCOMPARE(CurrentText(dialog.StyleList()), QStringLiteral("Book"));
}

void DialogsTest::sampleShowsTheColourAndJapanese() {
    FontColorDialog dialog(nullptr, WindowFont(), Qt::black);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* sample = dialog.SampleEdit();
    QVERIFY(sample);
    QCOMPARE(sample->text(), QStringLiteral("AaBbYyZz 漢字かなカナ"));
    QCOMPARE(sample->palette().color(QPalette::Text), QColor(Qt::black));
    dialog.ColorBox()->setCurrentIndex(dialog.ColorBox()->findText(QStringLiteral("赤")));
    QCOMPARE(sample->palette().color(QPalette::Text), QColor(Qt::red));

    // Another writing system brings its own sample; the Latin and Japanese letters stay beside it.
    QComboBox* systems = dialog.WritingSystemBox();
    // Qt translates the names of writing systems, so the entry is looked up by the name Qt gives
    // at run time rather than by a fixed text.
    const int greek = systems->findText(QFontDatabase::writingSystemName(QFontDatabase::Greek));
    QVERIFY(greek >= 0);
    systems->setCurrentIndex(greek);
    // Changing the index from code doesn't emit activated, which Qt keeps for a choice made by the
    // user. It is emitted by hand so that code listening for that signal runs as well.
    emit systems->activated(greek);
    // The three checks fix the order: Latin letters first, the chosen system's sample between,
    // Japanese last, with spaces setting the outer parts off.
    QVERIFY(sample->text().startsWith(QStringLiteral("AaBbYyZz ")));
    QVERIFY(sample->text().contains(QFontDatabase::writingSystemSample(QFontDatabase::Greek)));
    QVERIFY(sample->text().endsWith(QStringLiteral(" 漢字かなカナ")));

    QVERIFY(!dialog.Chooser()->isSizeGripEnabled());
    for (const QSizeGrip* grip : dialog.findChildren<QSizeGrip*>()) QVERIFY(!grip->isVisible());
}

// The desktop's language is not Japanese here: the stock texts must still be.
int main(int argc, char** argv) {
    // Set before the application object exists, because Qt takes its locale from the environment
    // as it starts. LC_ALL overrides LANG and the single categories, and LANGUAGE can override the
    // language of messages, so all three are set to keep the machine's own settings out.
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANGUAGE", "en");
    tracemill::TracemillApplication app(argc, argv);
    // Comes before any test runs, so that every dialog is built in an application already set up.
    tracemill::SetUpApplication(app);
    DialogsTest test;
    // The value returned is the number of failed tests, so the process exits with 0 only when none
    // failed.
    return QTest::qExec(&test, argc, argv);
}

#include "dialogs_test.moc"
