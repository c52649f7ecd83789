/*
 * Writes a job and a set of dialog controls to text with JobFileText, reads that text back with
 * ReadJob, and compares both halves with what went in. ReadJob hands back the job and its settings
 * side by side; the settings reach a set of controls when ApplyTo is called, so a test can choose
 * what those controls hold beforehand. The texts go through ProfileFile::FromText, with no file on
 * disk. JobName is checked on its own.
 */
#include "settings/job_file.h"

#include <gtest/gtest.h>

#include <string>

namespace tracemill {
namespace {

// Whether every row's control holds the same in both.
void ExpectSameControls(const ControlValues& a, const ControlValues& b) {
    for (const SettingDef& def : kSettingDefs) {
        switch (def.kind) {
        case SettingKind::Integer:
        case SettingKind::Real:
        case SettingKind::Text: EXPECT_EQ(a.Text(def), b.Text(def)) << def.field; break;
        case SettingKind::Color:
            EXPECT_EQ(a.SelectedColor(def), b.SelectedColor(def)) << def.field;
            break;
        case SettingKind::Boolean: EXPECT_EQ(a.Checked(def), b.Checked(def)) << def.field; break;
        case SettingKind::Choice:
            // Selected answers for one value at a time, so the whole range is asked: with three
            // choices and the second selected, both sides must answer no, yes, no.
            for (int32_t v = 1; v <= def.choices; ++v)
                EXPECT_EQ(a.Selected(def, v), b.Selected(def, v)) << def.field << " " << v;
            break;
        }
    }
}

TEST(JobFile, SavedAndOpenedHoldsTheSameJobAndControls) {
    ControlValues controls{Settings{}};
    // Texts as typed, which a settings file's integer rule would not give back.
    controls.SetText(SettingOf(&Settings::NcZMoveDistance), "5.5");
    // The outer blanks are part of the value here and must survive, although reading a bare value
    // drops them.
    controls.SetText(SettingOf(&Settings::NcProgNo), " O 12 ");
    controls.SetText(SettingOf(&Settings::TxtCurveTolerance), "0.0125");
    controls.SetText(SettingOf(&Settings::TxtHeight), "7.5mm");
    controls.SetText(SettingOf(&Settings::TxtRotate), "-90");
    controls.SetColor(SettingOf(&Settings::FontBmpBgColor), 0x00FFFF);
    controls.SetChecked(SettingOf(&Settings::TxtLines), true);
    controls.SetChecked(SettingOf(&Settings::NcCenterWork), false);
    controls.Select(SettingOf(&Settings::TxtAlign), 3);
    controls.Select(SettingOf(&Settings::TxtCurveKind), 4);

    Job job;
    // Holds real line breaks, one of them at the very end, next to a typed backslash and n; the
    // file has to keep the two apart.
    job.text = "東京都\n港区 \\n \"quoted\"\n";
    job.family = "IPAGothic";
    job.style = "Regular";
    job.fontFile = "/fonts/a b.ttc";
    job.faceIndex = 2;
    job.pixelSize = 40.5;
    job.color = 0x0000FF;

    const std::string text = JobFileText(job, controls);
    const OpenedJob opened = ReadJob(ProfileFile::FromText(text));
    EXPECT_EQ(opened.job.text, job.text);
    EXPECT_EQ(opened.job.family, job.family);
    EXPECT_EQ(opened.job.style, job.style);
    EXPECT_EQ(opened.job.fontFile, job.fontFile);
    EXPECT_EQ(opened.job.faceIndex, job.faceIndex);
    EXPECT_EQ(opened.job.pixelSize, job.pixelSize);
    // The job gave its size in pixels and left points unset, so opening must not produce a point
    // size as well.
    EXPECT_FALSE(opened.job.points);
    EXPECT_EQ(opened.job.color, job.color);

    // Opened over controls that hold something else entirely.
    ControlValues other{Settings{}};
    // Differs from the saved "5.5" and the saved third choice, so a row that ApplyTo skipped would
    // show up in the comparison.
    other.SetText(SettingOf(&Settings::NcZMoveDistance), "99");
    other.Select(SettingOf(&Settings::TxtAlign), 2);
    opened.settings.ApplyTo(other);
    ExpectSameControls(other, controls);
    // Saved again, the file is the same.
    EXPECT_EQ(JobFileText(job, other), text);
}

// The language is the user's, not the job's: a job neither carries it nor changes it when
// opened, even from a file that names one.
TEST(JobFile, TheWindowsLanguageIsNoPartOfAJob) {
    const SettingDef& language = SettingOf(&Settings::WindowLanguage);
    ControlValues controls{Settings{}};
    controls.Select(language, 3);
    const std::string text = JobFileText(Job{}, controls);
    EXPECT_EQ(text.find("[window]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Language"), std::string::npos) << text;

    ControlValues opened{Settings{}};
    opened.Select(language, 2);
    // Mirror=1 proves that the settings were applied at all; without it, an ApplyTo that did
    // nothing would pass the language check too.
    ReadJob(ProfileFile::FromText("[job]\nText=A\n[window]\nLanguage=3\n[txt]\nMirror=1\n"))
        .settings.ApplyTo(opened);
    EXPECT_TRUE(opened.Selected(language, 2));
    EXPECT_TRUE(opened.Checked(SettingOf(&Settings::TxtMirror)));
}

TEST(JobFile, KeysTheFileLacksLeaveTheControlsAlone) {
    ControlValues controls{Settings{}};
    controls.SetText(SettingOf(&Settings::NcMoveSpeed), "1200");
    const OpenedJob opened =
        ReadJob(ProfileFile::FromText("[job]\nText=ABC\n[nc]\nZMoveDistance=7\n[txt]\nMirror=1\n"));
    EXPECT_EQ(opened.job.text, "ABC");
    // A missing family comes back unset, which differs from a family that is present but empty.
    EXPECT_FALSE(opened.job.family);
    opened.settings.ApplyTo(controls);
    EXPECT_EQ(controls.Text(SettingOf(&Settings::NcZMoveDistance)), "7");
    EXPECT_EQ(controls.Text(SettingOf(&Settings::NcMoveSpeed)), "1200");
    EXPECT_TRUE(controls.Checked(SettingOf(&Settings::TxtMirror)));
}

TEST(JobFile, NameIsTheFileNameWithoutItsExtension) {
    // Folder and extension go, while the blank and the Japanese characters stay; a name with
    // neither folder nor dot comes back whole.
    EXPECT_EQ(JobName("/home/u/jobs/表札 山田.job"), "表札 山田");
    EXPECT_EQ(JobName("plate"), "plate");
}

}  // namespace
}  // namespace tracemill
