/*
 * Checks that a font request leads to the right face file, that characters missing from that face
 * come from another one, and that glyph outlines served through OpenGlyphSource are the same bytes
 * a directly opened face gives. Requests go to MatchFont or FontFaces for the choice of face, or
 * to OpenGlyphSource for drawing; a FreeTypeGlyphSource on a known file serves as the reference.
 * The last two tests deal with sources that are given back and reopened, so there the lifetime of
 * each source matters as much as its output. Expected paths are those of installed system fonts.
 */
#include "platform/font_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace tracemill {
namespace {

namespace fs = std::filesystem;

// Compares file identity, not spelling, so a symlink and its target count as the same file. With
// the error_code overload a path that cannot be resolved gives false instead of throwing.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// Defaults to a regular, upright face. The pixel size of 32 must stay equal to the size given to
// the directly opened reference sources below, or their outlines would no longer be comparable.
FontRequest Request(std::string family, int weight = 400, bool italic = false, std::string style = {}) {
    FontRequest r;
    r.family = std::move(family);
    r.weight = weight;
    r.italic = italic;
    r.style = std::move(style);
    r.pixelSize = 32;
    return r;
}

// One request and the face it must lead to. The name becomes part of the test's name, so it has to
// be unique and made of letters and digits. The index tells apart faces that share one collection
// file.
struct MatchCase {
    const char* name;
    FontRequest request;
    const char* file;
    int index;
};

class FontLookup : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FontLookup, FindsTheFaceOfTheFamily) {
    const MatchCase& c = GetParam();
    // Skips just this case where the font is not installed; the other cases still run.
    if (!fs::exists(c.file)) GTEST_SKIP() << c.file << " is not installed";
    std::optional<FontMatch> match = MatchFont(c.request);
    ASSERT_TRUE(match);
    EXPECT_TRUE(match->exact);
    EXPECT_TRUE(SameFile(match->face.file, c.file)) << match->face.file;
    // The file alone does not settle it: both WenQuanYi cases expect wqy-microhei.ttc, with index
    // 1 for the Mono family and 0 for the other.
    EXPECT_EQ(match->face.index, c.index);
}

// Weight and style name are separate ways to reach a face: Cantarell at 700 gives the bold file,
// and so does Cantarell at 400 with the style "Bold", which shows that a style name prevails over
// the weight.
INSTANTIATE_TEST_SUITE_P(
    Families, FontLookup,
    ::testing::Values(
        MatchCase{"ByName", Request("IPAGothic"), "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                  0},
        MatchCase{"IgnoringCase", Request("ipagothic"),
                  "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0},
        MatchCase{"ByLocalisedName", Request("IPAゴシック"),
                  "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0},
        MatchCase{"SecondFaceOfACollection", Request("WenQuanYi Micro Hei Mono"),
                  "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1},
        MatchCase{"FirstFaceOfACollection", Request("WenQuanYi Micro Hei"),
                  "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0},
        MatchCase{"WeightPicksTheBoldFace", Request("Cantarell", 700),
                  "/usr/share/fonts/opentype/cantarell/Cantarell-Bold.otf", 0},
        MatchCase{"RegularWeight", Request("Cantarell", 400),
                  "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 0},
        MatchCase{"StyleName", Request("Cantarell", 400, false, "Bold"),
                  "/usr/share/fonts/opentype/cantarell/Cantarell-Bold.otf", 0},
        // A family without the weight asked for still gives that family, not a bolder stranger.
        MatchCase{"MissingWeightStaysInTheFamily", Request("IPAGothic", 700),
                  "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FontLookup, MissingFamilyIsReportedAndHasASubstitute) {
    const FontRequest request = Request("No Such Family Tracemill");
    std::optional<FontMatch> match = MatchFont(request);
    ASSERT_TRUE(match);  // fontconfig always offers something
    EXPECT_FALSE(match->exact);
    EXPECT_FALSE(match->face.file.empty());

    std::string error;
    // The same request that MatchFont answers with a substitute is refused here, because the match
    // is not exact. The message carries the family name as requested, not the substitute's.
    EXPECT_EQ(OpenGlyphSource(request, /*requireExact=*/true, &error), nullptr);
    EXPECT_EQ(error, "ﾌｫﾝﾄ \"No Such Family Tracemill\" が見つかりません");

    // Cleared so that a failure of the next call does not print the message left by the refusal.
    error.clear();
    auto substitute = OpenGlyphSource(request, /*requireExact=*/false, &error);
    ASSERT_NE(substitute, nullptr) << error;
    EXPECT_GT(substitute->GetGlyphOutline(U'A', nullptr, 0, nullptr), 0u);
}

TEST(FontLookup, FallbackCoversWhatTheFaceLacks) {
    FontFaces faces(Request("DejaVu Sans"));
    std::optional<FaceRef> latin = faces.FallbackFor(U'A');
    ASSERT_TRUE(latin);
    EXPECT_TRUE(SameFile(latin->file, faces.Best()->face.file));  // the face itself comes first

    std::optional<FaceRef> kana = faces.FallbackFor(U'あ');
    ASSERT_TRUE(kana);
    EXPECT_FALSE(SameFile(kana->file, faces.Best()->face.file));
    // Opens the fallback face on its own, to show that it really holds the character it was chosen
    // for.
    FreeTypeGlyphSource fallbackFace(*kana, 32);
    EXPECT_GT(fallbackFace.GetGlyphOutline(U'あ', nullptr, 0, nullptr), 0u);

    // A code point no face has.
    EXPECT_FALSE(faces.FallbackFor(U'\U0010FFFD'));
}

// A font file given by its path alone: the list is sorted for the file's own family, as when
// that family is named, and only once a question is asked of it.
TEST(FontLookup, FileStandsForItsFamily) {
    const struct {
        const char* file;
        int index;
        const char* family;
    } rows[] = {
        {"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 0, "Cantarell"},
        {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1, "WenQuanYi Micro Hei Mono"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        if (!fs::exists(row.file)) GTEST_SKIP() << row.file << " is not installed";
        EXPECT_EQ(FontFileFamily(row.file, row.index), row.family);
        EXPECT_TRUE(FontFileHasFace(row.file));
        // The family is left empty and the file supplies it. From here on byFile has to answer as
        // byName does, in its best match and in its fallbacks.
        const FontFaces byFile(Request(""), FaceRef{row.file, row.index});
        const FontFaces byName(Request(row.family));
        const std::optional<FontMatch> best = byFile.Best();
        ASSERT_TRUE(best);
        EXPECT_TRUE(best->exact);
        EXPECT_EQ(best->family, byName.Best()->family);
        for (const char32_t code : {U'A', U'あ', U'漢', U'\u0416'}) {
            const std::optional<FaceRef> a = byFile.FallbackFor(code);
            const std::optional<FaceRef> b = byName.FallbackFor(code);
            // Both lists must agree on whether a face exists at all; after that, checking a alone
            // is enough before reading b.
            ASSERT_EQ(a.has_value(), b.has_value());
            if (a) {
                EXPECT_TRUE(SameFile(a->file, b->file) && a->index == b->index) << a->file;
            }
        }
    }
    // An existing file that is no font and a path that does not exist both give a plain false.
    EXPECT_FALSE(FontFileHasFace("/etc/hostname"));
    EXPECT_FALSE(FontFileHasFace("/no/such/font.ttf"));
}

TEST(FontLookup, GlyphSourceTakesMissingCharactersFromTheFallback) {
    std::string error;
    auto dejavu = OpenGlyphSource(Request("DejaVu Sans"), true, &error);
    ASSERT_NE(dejavu, nullptr) << error;
    FontFaces faces(Request("DejaVu Sans"));
    FreeTypeGlyphSource direct(*faces.FallbackFor(U'漢'), 32);

    // Asks twice: a null buffer of size 0 yields the byte count, then the second call fills a
    // buffer of that size. GDI_ERROR is turned into 0, so a failed query returns an empty vector
    // instead of a huge allocation.
    auto outline = [](GlyphSource& s, char32_t code) {
        const uint32_t size = s.GetGlyphOutline(code, nullptr, 0, nullptr);
        std::vector<uint8_t> buffer(size == GDI_ERROR ? 0 : size);
        if (!buffer.empty()) s.GetGlyphOutline(code, nullptr, size, buffer.data());
        return buffer;
    };
    // Without this check, two empty outlines would pass the comparison below.
    EXPECT_FALSE(outline(direct, U'漢').empty());
    EXPECT_EQ(outline(*dejavu, U'漢'), outline(direct, U'漢'));
}

TEST(FontLookup, StyleIsFakedOnlyWhereTheFamilyLacksIt) {
    auto outline = [](GlyphSource& s, char32_t code) {
        const uint32_t size = s.GetGlyphOutline(code, nullptr, 0, nullptr);
        std::vector<uint8_t> buffer(size == GDI_ERROR ? 0 : size);
        if (!buffer.empty()) s.GetGlyphOutline(code, nullptr, size, buffer.data());
        return buffer;
    };
    std::string error;
    // Cantarell has a bold face: it is used as it is.
    auto cantarellBold = OpenGlyphSource(Request("Cantarell", 700), true, &error);
    ASSERT_NE(cantarellBold, nullptr) << error;
    FreeTypeGlyphSource boldFace({"/usr/share/fonts/opentype/cantarell/Cantarell-Bold.otf", 0}, 32);
    EXPECT_EQ(outline(*cantarellBold, U'a'), outline(boldFace, U'a'));
    // IPAGothic has none: its regular face is emboldened, as the font image shows it.
    auto ipaBold = OpenGlyphSource(Request("IPAGothic", 700), true, &error);
    // An exact match is required and still granted, since it concerns the family and not the
    // weight.
    ASSERT_NE(ipaBold, nullptr) << error;
    FreeTypeGlyphSource regularFace({"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0}, 32);
    EXPECT_NE(outline(*ipaBold, U'a'), outline(regularFace, U'a'));
    // The reference for faked bold: the same regular file, opened with a style request for 700 and
    // no italic.
    FreeTypeGlyphSource emboldened({"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0}, 32, {},
                                   StyleRequest{700, false});
    EXPECT_EQ(outline(*ipaBold, U'a'), outline(emboldened, U'a'));
}

// Like the outline helpers above, but by glyph number, so no character lookup is involved. The
// face member picks the face within the source: 0 is the main one, while a source opened on a
// single file is asked with 0 throughout.
std::vector<uint8_t> OutlineById(GlyphSource& s, GlyphId glyph) {
    const uint32_t size = s.GetGlyphOutlineById(glyph, nullptr, 0, nullptr);
    std::vector<uint8_t> buffer(size == GDI_ERROR ? 0 : size);
    if (!buffer.empty()) s.GetGlyphOutlineById(glyph, nullptr, size, buffer.data());
    return buffer;
}

// A source given back is kept for the next run of the same font, with the glyphs it loaded. It
// must serve exactly what a freshly opened face gives, for the font asked for and no other.
TEST(FontLookup, KeptSourceServesOnlyItsOwnFont) {
    std::string error;
    FontFaces faces(Request("DejaVu Sans"));
    const FaceRef main = faces.Best()->face;
    const FaceRef kanji = *faces.FallbackFor(U'漢');
    // Declared outside the block because the glyph number is needed after the first source is
    // gone.
    GlyphId kanjiGlyph;
    {
        auto first = OpenGlyphSource(Request("DejaVu Sans"), true, &error);
        ASSERT_NE(first, nullptr) << error;
        kanjiGlyph = first->FindGlyph(U'漢').value();
        // Face 1 means the character came from a fallback. The same index is then loaded from
        // faces 0 and 1, so a table that went by index alone would mix the two up.
        ASSERT_EQ(kanjiGlyph.face, 1);
        // Loaded into its table: the same glyph number in both faces.
        EXPECT_FALSE(OutlineById(*first, {0, kanjiGlyph.index}).empty());
        EXPECT_FALSE(OutlineById(*first, kanjiGlyph).empty());
    }
    // Opened directly from the files, so these give outlines untouched by the earlier run.
    FreeTypeGlyphSource mainFace(main, 32), kanjiFace(kanji, 32), larger(main, 48);
    auto again = OpenGlyphSource(Request("DejaVu Sans"), true, &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(OutlineById(*again, {0, kanjiGlyph.index}), OutlineById(mainFace, {0, kanjiGlyph.index}));
    // The face differs on purpose: what is face 1 in the combined source is face 0 when the
    // fallback file is opened by itself.
    EXPECT_EQ(OutlineById(*again, kanjiGlyph), OutlineById(kanjiFace, {0, kanjiGlyph.index}));
    // Gives the 32 pixel source back before 48 is asked for, so that it is there to be wrongly
    // picked up.
    again.reset();

    // Another size is another font.
    FontRequest request48 = Request("DejaVu Sans");
    request48.pixelSize = 48;
    auto bigger = OpenGlyphSource(request48, true, &error);
    ASSERT_NE(bigger, nullptr) << error;
    EXPECT_EQ(OutlineById(*bigger, {0, 36}), OutlineById(larger, {0, 36}));

    // A substitute kept from a run that accepted one is still refused where the family itself
    // is required.
    const FontRequest missing = Request("No Such Family Tracemill");
    // The temporary source ends with this statement, so the substitute has already been given back
    // when the strict request follows.
    ASSERT_NE(OpenGlyphSource(missing, /*requireExact=*/false, &error), nullptr);
    EXPECT_EQ(OpenGlyphSource(missing, /*requireExact=*/true, &error), nullptr);
    EXPECT_EQ(error, "ﾌｫﾝﾄ \"No Such Family Tracemill\" が見つかりません");
}

// Two runs of one font at the same time (a series run's jobs, the window's worker) each get a
// source of their own.
TEST(FontLookup, SourcesInUseAtTheSameTimeAreSeparate) {
    std::string error;
    FreeTypeGlyphSource direct({"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0}, 32);
    std::vector<std::vector<uint8_t>> expected;
    // Filled before the second thread starts and only read afterwards. Glyph 1 is stored at
    // position 0, hence the glyph - 1 in the lookup.
    for (uint32_t glyph = 1; glyph < 400; ++glyph) expected.push_back(OutlineById(direct, {0, glyph}));
    // Differences are counted, and checked after the join. Each thread has its own counter and its
    // own error string.
    auto work = [&](int* mismatches) {
        std::string why;
        // The source is released at the end of each round, so later rounds reopen the font while
        // the other thread may be using or returning one.
        for (int round = 0; round < 3; ++round) {
            auto source = OpenGlyphSource(Request("IPAGothic"), true, &why);
            if (!source) {
                ++*mismatches;
                continue;
            }
            for (uint32_t glyph = 1; glyph < 400; ++glyph)
                *mismatches += OutlineById(*source, {0, glyph}) != expected[glyph - 1];
        }
    };
    int mismatches[2] = {0, 0};
    std::thread other(work, &mismatches[1]);
    // The main thread does the same work alongside the other; both counters are read only after
    // the join.
    work(&mismatches[0]);
    other.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
}

}  // namespace
}  // namespace tracemill
