// The window's language: Japanese, its own, or English, chosen by the settings file or the
// locale when the window starts; every text of the windows and Qt's stock texts follow it.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "app/about_box.h"
#include "app/config_form.h"
#include "app/lines_editor.h"
#include "window_test_support.h"

using namespace tracemill;
using namespace tracemill::testing;

namespace {

// Kana, kanji, Japanese punctuation and the half-width forms the program writes katakana in.
bool HasJapanese(const QString& text) {
    // The text is walked by UTF-16 code unit, and one hit is enough. A half-width ﾌ (U+FF8C) falls
    // in the third range and 漢 (U+6F22) in the second. The third range also holds full-width Latin
    // letters and digits, so these count as Japanese too. Characters beyond U+FFFF arrive as
    // surrogate pairs, which lie outside all three ranges.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// Every text a user can read on a window and its children: titles, captions, items, menus and
// tool tips, each with the object it belongs to.
QStringList ReadableTexts(QWidget* root) {
    QStringList texts;
    // Empty texts are dropped, and the rest become "name: text". noJapaneseLeftInEnglish matches
    // on the ": " before the text, so the separator here and the suffix there must change
    // together. An object without a name still gives ": text".
    auto add = [&](const QObject* owner, const QString& text) {
        if (!text.isEmpty()) texts << owner->objectName() + QStringLiteral(": ") + text;
    };
    // findChildren searches the whole tree below root, hidden widgets included, but leaves out
    // root itself. It is therefore put in front, or the window's own title would be missed.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        add(widget, widget->windowTitle());
        add(widget, widget->toolTip());
        // The casts are tried one after another without else, because each kind of widget keeps
        // its text behind a different method. A cast that does not fit gives null and adds
        // nothing.
        if (auto* label = qobject_cast<QLabel*>(widget)) add(label, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button, button->text());
        if (auto* group = qobject_cast<QGroupBox*>(widget)) add(group, group->title());
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i) add(tabs, tabs->tabText(i));
        if (auto* list = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < list->count(); ++i) add(list, list->itemText(i));
        // Menus are widgets as well, so their items are reached here through the actions of each
        // menu found under root.
        for (const QAction* action : widget->actions()) {
            add(action, action->text());
            // An action without a tool tip of its own returns one derived from its text, without
            // the mnemonic mark: "&DXF" answers "DXF". Taking the "&" out before comparing keeps
            // such copies off the list, while a tool tip with other words is added.
            if (action->toolTip() != QString(action->text()).remove(QLatin1Char('&')))
                add(action, action->toolTip());
        }
    }
    return texts;
}

// Separators become "-", so a comparison checks the grouping of a menu as well as its items and
// their order. Submenus are not entered: one counts as a single caption, its title.
QStringList Captions(const QMenu* menu) {
    QStringList captions;
    for (const QAction* action : menu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

}  // namespace

// QTest columns and QFETCH carry values as QVariant, which must know the type. The declaration has
// to stand outside any namespace and ahead of the first addColumn<Language>.
Q_DECLARE_METATYPE(tracemill::Language)

class LanguageTest : public QObject, public WindowFixture {
    Q_OBJECT

private slots:
    // Each test chooses its language; the program's own is in force between them.
    void cleanup() {
        // Qt Test calls cleanup after each data row, also after a row that failed and returned
        // early, so no row starts with the windows of the one before. The windows are closed first
        // and the language is changed after that.
        CloseWindows();
        // languageChosenInTheDialogTakesEffectAtTheNextStart never chooses a language and expects
        // Japanese captions, so it depends on this reset after tests that end in English.
        UseLanguage(Language::Japanese);
    }

    // A row gives the complete menus in order. An item added, moved or renamed in the program has
    // to be changed in both rows, and "-" marks a separator as Captions writes it.
    void menusInEitherLanguage_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QStringList>("menuBar");
        QTest::addColumn<QStringList>("fileMenu");
        QTest::addColumn<QStringList>("saveMenu");
        QTest::addColumn<QStringList>("otherMenus");
        QTest::addColumn<QString>("startText");
        QTest::newRow("japanese") << Language::Japanese
                                  << QStringList{"ﾌｧｲﾙ(&F)", "設定(&C)", "ﾍﾙﾌﾟ(&H)"}
                                  << QStringList{"ｼﾞｮﾌﾞを開く...(&O)",
                                                 "ｼﾞｮﾌﾞを保存...(&J)",
                                                 "最近のｼﾞｮﾌﾞ(&R)",
                                                 "-",
                                                 "ﾌｫﾝﾄ選択...(&F)",
                                                 "ﾃﾞｰﾀ作成(&M)",
                                                 "-",
                                                 "ﾃﾞｰﾀ保存(&S)",
                                                 "-",
                                                 "終了(&E)"}
                                  << QStringList{"ﾌｫﾝﾄ画像(&F)",      "ｱｳﾄﾗｲﾝ画像(&O)", "Jw座標ﾃｷｽﾄ(&T)",
                                                 "NC加工ﾌﾟﾛｸﾞﾗﾑ(&N)", "DXF(&D)",        "SVG(&V)"}
                                  << QStringList{"ｵﾌﾟｼｮﾝ...(&O)", "ﾊﾞｰｼﾞｮﾝ...(&V)"}
                                  << QStringLiteral("手順: ﾌｫﾝﾄ選択 -> 加工文字列指定 -> ﾃﾞｰﾀ作成");
        // The English items keep the mnemonic letters of the Japanese ones except in two places:
        // Settings has S in place of C, and Exit has x in place of E. Within each menu a letter is
        // used once.
        QTest::newRow("english") << Language::English << QStringList{"&File", "&Settings", "&Help"}
                                 << QStringList{"&Open Job...",
                                                "Save &Job...",
                                                "&Recent Jobs",
                                                "-",
                                                "Choose &Font...",
                                                "&Make Data",
                                                "-",
                                                "&Save Data",
                                                "-",
                                                "E&xit"}
                                 << QStringList{"&Font Image", "&Outline Image", "Coordinate &Text",
                                                "&NC Program", "&DXF",           "S&VG"}
                                 << QStringList{"&Options...", "&Version..."}
                                 << QStringLiteral(
                                        "Steps: choose a font -> type the lettering -> make data");
    }

    void menusInEitherLanguage() {
        QFETCH(Language, language);
        QFETCH(QStringList, menuBar);
        // The language must be set before the windows are built, because windows that already
        // exist keep the texts they were built with.
        QVERIFY(UseLanguage(language));
        QVERIFY(OpenWindows(Shown::No));
        QStringList top;
        // A menu in the menu bar is represented by an action whose text is the menu's title,
        // mnemonic included.
        for (const QAction* action : form_->menuBar()->actions()) top << action->text();
        QCOMPARE(top, menuBar);
        // QTEST fetches the named column of the current row itself, so the columns used this way
        // need no QFETCH above.
        QTEST(Captions(form_->FileMenu), "fileMenu");
        QTEST(Captions(form_->SaveMenuItem), "saveMenu");
        // The settings and help menus share one column: the items of ConfigMenu come first, then
        // those of HelpMenu.
        QTEST(Captions(form_->ConfigMenu) + Captions(form_->HelpMenu), "otherMenus");
        QTEST(form_->StatusText(), "startText");
    }

    void optionsDialogInEitherLanguage_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("centreCheck");
        QTest::addColumn<QString>("linesCheck");       // a row of the table, laid out by the dialog
        QTest::addColumn<QStringList>("languageRow");  // its caption, then its choices
        // The last two language choices, 日本語 and English, read the same in both rows; just the
        // caption and the first choice are translated.
        QTest::newRow("japanese") << Language::Japanese << QStringLiteral("ｵﾌﾟｼｮﾝ")
                                  << QStringList{"ﾃﾞﾌｫﾙﾄ(&D)", "OK(&O)", "ｷｬﾝｾﾙ(&C)"}
                                  << QStringList{"ﾜｰｸ領域",  "ﾌｫﾝﾄ画像", "ｱｳﾄﾗｲﾝ画像",
                                                 "曲線補間", "出力座標", "NCﾌﾟﾛｸﾞﾗﾑ"}
                                  << QStringLiteral("ﾜｰｸ領域のｾﾝﾀｰで加工する")
                                  << QStringLiteral("改行で次の行へ")
                                  << QStringList{"言語 (次回の起動から)", "ﾛｹｰﾙに従う", "日本語",
                                                 "English"};
        QTest::newRow("english") << Language::English << QStringLiteral("Options")
                                 << QStringList{"&Default", "&OK", "&Cancel"}
                                 << QStringList{"Work area", "Font image",  "Outline image",
                                                "Curves",    "Coordinates", "NC program"}
                                 << QStringLiteral("Centre in the work area")
                                 << QStringLiteral("Line breaks start new lines")
                                 << QStringList{"Language (from the next start)", "As the locale",
                                                "日本語", "English"};
    }

    void optionsDialogInEitherLanguage() {
        QFETCH(Language, language);
        QVERIFY(UseLanguage(language));
        QVERIFY(OpenWindows(Shown::No));
        QTEST(config_->windowTitle(), "title");
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between the macro's arguments.
        QTEST((QStringList{config_->DefaultConfigButton->text(), config_->OkConfigButton->text(),
                           config_->CancelConfigButton->text()}),
              "buttons");
        // The boxes are listed in the order of the "groups" column, since the two lists are
        // compared entry by entry.
        QStringList groups;
        for (const QGroupBox* group :
             {config_->FontWorkGroupBox, config_->FontBmpGroupBox, config_->OutlineBmpGroupBox,
              config_->CurveRadioGroup, config_->NcPosGroupBox, config_->NcProgGroupBox})
            groups << group->title();
        QTEST(groups, "groups");
        QTEST(config_->NcCenterWorkCheckBox->text(), "centreCheck");
        // The check box is found through its settings row. The cast gives null if the control is
        // of another kind, so it is verified before its text is read.
        auto* lines = qobject_cast<QCheckBox*>(config_->ControlOf(SettingOf(&Settings::TxtLines)));
        QVERIFY(lines);
        QTEST(lines->text(), "linesCheck");

        // The language has a page of its own, the last.
        const SettingDef& row = SettingOf(&Settings::WindowLanguage);
        auto* choices = qobject_cast<QComboBox*>(config_->ControlOf(row));
        QVERIFY(choices);
        QTabWidget* pages = config_->ConfigPageControl;
        QCOMPARE(pages->indexOf(config_->PageWidget(SettingPage::Window)), pages->count() - 1);
        // The tab reads "window" in both rows: this caption is the same whichever language is in
        // force.
        QCOMPARE(pages->tabText(pages->count() - 1), QStringLiteral("window"));
        QStringList languageRow;
        // All labels beside the list are collected, not just the first, so the page must hold
        // exactly one caption. With the three choices added below, the result has four entries.
        for (const QLabel* label : choices->parentWidget()->findChildren<QLabel*>())
            languageRow << label->text();
        for (int i = 0; i < choices->count(); ++i) languageRow << choices->itemText(i);
        QTEST(languageRow, "languageRow");
        // With nothing chosen yet, the dialog stands on its first entry, which follows the locale.
        QCOMPARE(choices->currentIndex(), 0);
    }

    // The dialog's own pages are placed by hand for the Japanese captions; longer ones must
    // still be read whole: no caption runs under a control, no control leaves its group, and
    // no group its page.
    void captionsClearTheirControls_data() {
        QTest::addColumn<Language>("language");
        QTest::newRow("japanese") << Language::Japanese;
        QTest::newRow("english") << Language::English;
    }

    void captionsClearTheirControls() {
        QFETCH(Language, language);
        QVERIFY(UseLanguage(language));
        QVERIFY(OpenWindows(Shown::No));
        // Sizes are settled by Qt when a widget is shown. The dialog was opened hidden, so it is
        // shown here and each page is made current before it is measured.
        config_->show();
        for (QWidget* page : {config_->FontConfigTabSheet, config_->OutlineConfigTabSheet,
                              config_->TxtConfigTabSheet, config_->NcConfigTabSheet}) {
            config_->ConfigPageControl->setCurrentWidget(page);
            // The page is itself a box, for the captions and controls that lie on it directly. Its
            // groups follow, and each box is then checked against its own direct children.
            QList<QWidget*> boxes{page};
            for (QGroupBox* group : page->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
                // A child's geometry is given in its parent's coordinates, as is the parent's
                // rect(), so the two can be compared without mapping.
                QVERIFY2(page->rect().contains(group->geometry()), qPrintable(group->title()));
                boxes << group;
            }
            for (QWidget* box : boxes) {
                const QList<QWidget*> parts = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
                for (const QWidget* part : parts) {
                    // For the page itself this check is skipped; its groups were already measured
                    // against it above.
                    if (box != page)
                        QVERIFY2(box->rect().contains(part->geometry()), qPrintable(part->objectName()));
                    const auto* caption = qobject_cast<const QLabel*>(part);
                    if (!caption) continue;
                    // sizeHint() is the room the text needs in the current font. A caption 90
                    // pixels wide whose text needs 100 would be cut off, and fails here.
                    QVERIFY2(caption->width() >= caption->sizeHint().width(),
                             qPrintable(caption->text()));
                    // Siblings share one coordinate system, so their rectangles compare directly.
                    // Other captions and group boxes are left out; rectangles that merely touch do
                    // not intersect.
                    for (const QWidget* other : parts)
                        if (other != part && !qobject_cast<const QLabel*>(other) &&
                            !qobject_cast<const QGroupBox*>(other))
                            QVERIFY2(!caption->geometry().intersects(other->geometry()),
                                     qPrintable(caption->text() + QStringLiteral(" / ") +
                                                other->objectName()));
                }
            }
        }
    }

    // Whatever the English translation or the settings table lacks would show in Japanese.
    void noJapaneseLeftInEnglish() {
        QVERIFY(UseLanguage(Language::English));
        QVERIFY(OpenWindows(Shown::Yes));
        QStringList texts = ReadableTexts(form_) + ReadableTexts(config_) +
                            ReadableTexts(windows_->aboutBox.get()) +
                            ReadableTexts(form_->LinesEditorBox);
        // The status line is read again on each page, because ReadableTexts sees just the state at
        // the moment it is called.
        for (int page = 0; page < form_->MainPageControl->count(); ++page) {
            ShowPage(form_->MainPageControl->widget(page));
            texts << QStringLiteral("status: ") + form_->StatusText();
        }
        // The messages come from the core's table, in the same language.
        form_->StringEdit->clear();
        // The click comes with the text field emptied, to draw a message out of the program;
        // prompts_ then hands back what was said.
        form_->OutputToolButtonClick();
        texts << prompts_->Texts(QStringLiteral("message"));
        // This guards the test itself: if the search found next to nothing, the list of Japanese
        // texts would be empty and the check below would pass without having looked at anything.
        QVERIFY(texts.size() > 150);
        // Texts are gathered rather than failed one by one, so a single run names every one left
        // over. The exception covers a text that is 日本語 and nothing else, since the ": " before it
        // comes from ReadableTexts.
        QStringList japanese;
        for (const QString& text : texts)
            // A language is named in its own language in the list to choose it from.
            if (HasJapanese(text) && !text.endsWith(QStringLiteral(": 日本語"))) japanese << text;
        QVERIFY2(japanese.isEmpty(), qPrintable(japanese.join(QLatin1Char('\n'))));
    }

    // Qt's own texts: Japanese from Qt's translations, English as Qt writes them.
    void stockTextsFollowTheLanguage_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QLocale::Language>("locale");
        // Qt writes its katakana full-width, unlike the half-width ｷｬﾝｾﾙ of the program's own
        // dialog, so this row tells the two sources apart.
        QTest::newRow("japanese") << Language::Japanese << QStringLiteral("キャンセル")
                                  << QStringLiteral("保存") << QLocale::Japanese;
        QTest::newRow("english") << Language::English << QStringLiteral("Cancel")
                                 << QStringLiteral("Save") << QLocale::English;
    }

    void stockTextsFollowTheLanguage() {
        QFETCH(Language, language);
        QFETCH(QString, cancel);
        QFETCH(QString, save);
        QVERIFY(UseLanguage(language));
        QCOMPARE(CurrentLanguage(), language);
        // The box is created after the language is set, because the standard buttons take their
        // texts from the translations in force when they are made.
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        // The platform's style may put a mnemonic mark in the text, so it is removed: "&Cancel"
        // compares as "Cancel".
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), cancel);
        // "保存(&S)": the mnemonic in brackets after the word.
        QCOMPARE(
            buttons.button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')).section('(', 0, 0),
            save);
        // A QLocale built without arguments is the application's default locale, so this checks
        // that UseLanguage changes that as well as the texts.
        QTEST(QLocale().language(), "locale");
    }

    // The settings file's choice, then the locale as the command line reads it.
    void languageAtStart_data() {
        // In the file, Language=1 follows the locale, 2 is Japanese and 3 is English. An empty
        // value in a locale column means that the variable is not set.
        QTest::addColumn<QByteArray>("file");  // empty: no settings file
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<Language>("expected");
        // With neither a file nor a locale to go by, the answer is Japanese.
        QTest::newRow("no file, no locale")
            << QByteArray() << QByteArray() << QByteArray() << QByteArray() << Language::Japanese;
        QTest::newRow("no file, English LANG") << QByteArray() << QByteArray() << QByteArray()
                                               << QByteArray("en_GB.UTF-8") << Language::English;
        // LC_MESSAGES says Japanese and LANG says English; the former wins, so a reader that
        // looked at LANG alone would fail this row.
        QTest::newRow("locale chosen, LC_MESSAGES before LANG")
            << QByteArray("[window]\nLanguage=1\n") << QByteArray() << QByteArray("ja_JP.UTF-8")
            << QByteArray("en_US.UTF-8") << Language::Japanese;
        QTest::newRow("locale chosen, LC_ALL first")
            << QByteArray("[window]\nLanguage=1\n") << QByteArray("en_US.UTF-8")
            << QByteArray("ja_JP.UTF-8") << QByteArray() << Language::English;
        QTest::newRow("Japanese chosen over an English locale")
            << QByteArray("[window]\nLanguage=2\n") << QByteArray("en_US.UTF-8") << QByteArray()
            << QByteArray() << Language::Japanese;
        // This row ends its lines with CR LF, so the value must still be read as 3 with the
        // carriage return present.
        QTest::newRow("English chosen over a Japanese locale")
            << QByteArray("[window]\r\nLanguage=3\r\n") << QByteArray() << QByteArray()
            << QByteArray("ja_JP.UTF-8") << Language::English;
        QTest::newRow("a choice the file cannot name follows the locale")
            << QByteArray("[window]\nLanguage=en\n") << QByteArray() << QByteArray()
            << QByteArray("en_US.UTF-8") << Language::English;
    }

    void languageAtStart() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lang);
        // The pointer leads into the fetched byte arrays, which live until the end of the test and
        // so outlast the ScopedEnv objects made from them.
        const auto value = [](const QByteArray& v) { return v.isEmpty() ? nullptr : v.constData(); };
        // All three variables are fixed in each row, so that the locale of the machine running the
        // test cannot decide the result.
        testing_support::ScopedEnv all("LC_ALL", value(lcAll));
        testing_support::ScopedEnv messages("LC_MESSAGES", value(lcMessages));
        testing_support::ScopedEnv language("LANG", value(lang));
        TempFolder folder;
        // For the rows without file contents nothing is written, and WindowLanguage is given a
        // path where no file exists.
        if (!file.isEmpty()) WriteAll(folder / "tracemill.ini", file);
        QTEST(WindowLanguage(folder / "tracemill.ini"), "expected");
    }

    // A language chosen in the dialog is kept by OK and spoken from the next start on; the
    // windows already built keep theirs.
    void languageChosenInTheDialogTakesEffectAtTheNextStart() {
        // With the machine's locale out of play, WindowLanguage answers Japanese until a choice is
        // saved, so the later change to English can only come from the dialog.
        testing_support::ScopedEnv all("LC_ALL", nullptr);
        testing_support::ScopedEnv messages("LC_MESSAGES", nullptr);
        testing_support::ScopedEnv lang("LANG", nullptr);
        QVERIFY(OpenWindows(Shown::No));
        const std::filesystem::path ini = config_->IniPath();
        QCOMPARE(WindowLanguage(ini), Language::Japanese);
        auto* choices =
            qobject_cast<QComboBox*>(config_->ControlOf(SettingOf(&Settings::WindowLanguage)));
        QVERIFY(choices);
        // The setting is one more than the position in the list: index 2, the third entry, is
        // English and is stored as 3.
        choices->setCurrentIndex(2);
        config_->OkConfigButtonClick();
        QCOMPARE(config_->settings.WindowLanguage, 3);
        // The path is read afresh, as at a start, which shows that OK wrote the choice to the file
        // and did not just keep it in memory.
        QCOMPARE(WindowLanguage(ini), Language::English);
        QCOMPARE(form_->FileMenu->title(), QStringLiteral("ﾌｧｲﾙ(&F)"));
        QCOMPARE(CurrentLanguage(), Language::Japanese);
    }
};

// The macro supplies the entry point that runs the class. The moc file is included after it
// because a class with Q_OBJECT defined in a source file needs its generated code in the same
// unit.
TRACEMILL_WINDOW_TEST_MAIN(LanguageTest)
#include "language_test.moc"
