#include "platform/font_files.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/hershey_font.h"
#include "platform/messages.h"

namespace tracemill {

namespace {

std::string PatternString(FcPattern* pattern, const char* object, int index = 0) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// The toolkit registers a face under every family name it carries (localised names and
// subfamilies included) and compares names ignoring case.
bool HasFamilyName(FcPattern* pattern, const std::string& family) {
    const auto* wanted = reinterpret_cast<const FcChar8*>(family.c_str());
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (name && FcStrCmpIgnoreCase(name, wanted) == 0) return true;
    }
    return false;
}

std::optional<FaceRef> FaceOf(FcPattern* pattern) {
    FaceRef ref;
    ref.file = PatternString(pattern, FC_FILE);
    if (ref.file.empty()) return std::nullopt;
    int index = 0;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    // Variable-font named instances carry the instance in the upper 16 bits; the outline comes
    // from the face itself.
    ref.index = index & 0xFFFF;
    return ref;
}

FcPattern* RequestPattern(const FontRequest& request) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    if (!request.family.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
    }
    if (!request.style.empty()) {
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(request.style.c_str()));
    }
    const double weight = std::clamp(static_cast<double>(request.weight), 1.0, 1000.0);
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (std::isfinite(request.pixelSize) && request.pixelSize > 0) {
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, request.pixelSize);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

}  // namespace

struct FontFaces::Impl {
    FontRequest request;
    std::optional<FaceRef> familyOf;
    // Sorted at the first question: fontconfig's start (reading its whole configuration) is
    // most of a small run's time, and a run from a font file that has every character never
    // needs it.
    std::once_flag sortOnce;
    FcFontSet* sorted = nullptr;

    FcFontSet* Sorted() {
        std::call_once(sortOnce, [this] {
            if (familyOf && request.family.empty())
                request.family = FontFileFamily(familyOf->file, familyOf->index).value_or("");
            if (!FcInit()) return;
            FcPattern* pattern = RequestPattern(request);
            if (!pattern) return;
            FcResult result = FcResultNoMatch;
            // Untrimmed: a face that adds no new characters may still be the requested family's
            // best style, and the fallback search wants the whole order.
            sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
            FcPatternDestroy(pattern);
        });
        return sorted;
    }

    ~Impl() {
        if (sorted) FcFontSetDestroy(sorted);
    }
};

FontFaces::FontFaces(const FontRequest& request, std::optional<FaceRef> familyOf)
    : impl_(std::make_unique<Impl>()) {
    impl_->request = request;
    impl_->familyOf = std::move(familyOf);
}

FontFaces::~FontFaces() = default;

std::optional<FontMatch> FontFaces::Best() const {
    FcFontSet* set = impl_->Sorted();
    const std::string& family = impl_->request.family;
    if (!set || set->nfont == 0) return std::nullopt;
    FcPattern* chosen = nullptr;
    bool exact = false;
    if (!family.empty()) {
        for (int i = 0; i < set->nfont; ++i) {
            if (HasFamilyName(set->fonts[i], family) && FaceOf(set->fonts[i])) {
                chosen = set->fonts[i];
                exact = true;
                break;
            }
        }
    }
    if (!chosen) {
        for (int i = 0; i < set->nfont && !chosen; ++i) {
            if (FaceOf(set->fonts[i])) chosen = set->fonts[i];
        }
    }
    if (!chosen) return std::nullopt;
    FontMatch match;
    match.face = *FaceOf(chosen);
    match.family = PatternString(chosen, FC_FAMILY);
    match.style = PatternString(chosen, FC_STYLE);
    match.exact = exact;
    return match;
}

std::optional<FaceRef> FontFaces::FallbackFor(char32_t code) const {
    FcFontSet* set = impl_->Sorted();
    if (!set) return std::nullopt;
    for (int i = 0; i < set->nfont; ++i) {
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch) continue;
        if (!charset || !FcCharSetHasChar(charset, static_cast<FcChar32>(code))) continue;
        if (auto face = FaceOf(set->fonts[i])) return face;
    }
    return std::nullopt;
}

std::optional<FontMatch> MatchFont(const FontRequest& request) { return FontFaces(request).Best(); }

std::optional<std::string> FontFileFamily(const std::string& file, int faceIndex) {
    const auto query = [&file](int index, int* count) -> std::optional<std::string> {
        FcPattern* pattern =
            FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), index, nullptr, count);
        if (!pattern) return std::nullopt;
        std::optional<std::string> family;
        FcChar8* name = nullptr;
        if (FcPatternGetString(pattern, FC_FAMILY, 0, &name) == FcResultMatch)
            family = reinterpret_cast<const char*>(name);
        FcPatternDestroy(pattern);
        return family;
    };
    int count = 0;
    if (faceIndex >= 0) {
        if (auto family = query(faceIndex, &count)) return family;
    }
    if (!query(0, &count) || count <= 0) return std::nullopt;
    return query(std::clamp(faceIndex, 0, count - 1), &count);
}

bool FontFileHasFace(const std::string& file) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    // A negative index only counts the faces.
    FT_Face face = nullptr;
    const bool opened = FT_New_Face(library, file.c_str(), -1, &face) == 0;
    const bool any = opened && face->num_faces > 0;
    if (opened) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return any;
}

std::string NoSuchFontMessage(const std::string& family) { return Message(Msg::FontNotFound, family); }

namespace {

// Sources that a run has finished with, kept for the next run of the same font: opening one
// sorts every installed face and opens a font file, and a kept source has loaded the glyphs of
// the runs before. A source serves one user at a time: it leaves the pool while in use, and a
// second user of the same font meanwhile opens one of its own.
class IdleSources {
public:
    struct Entry {
        FontRequest request;
        bool exact = false;
        std::unique_ptr<FreeTypeGlyphSource> source;
    };

    std::optional<Entry> Take(const FontRequest& request) {
        const std::lock_guard lock(mutex_);
        for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
            if (!SameRequest(it->request, request)) continue;
            Entry entry = std::move(*it);
            idle_.erase(std::next(it).base());
            return entry;
        }
        return std::nullopt;
    }

    void Give(Entry entry) {
        const std::lock_guard lock(mutex_);
        // A few fonts are enough for runs that alternate between them; the oldest goes first.
        if (idle_.size() >= kKept) idle_.erase(idle_.begin());
        idle_.push_back(std::move(entry));
    }

    // Never destroyed, so that a source given back during the program's exit finds it.
    static IdleSources& Instance() {
        static IdleSources* const instance = new IdleSources;
        return *instance;
    }

private:
    static constexpr std::size_t kKept = 4;

    static bool SameRequest(const FontRequest& a, const FontRequest& b) {
        return a.family == b.family && a.style == b.style && a.weight == b.weight &&
               a.italic == b.italic && a.pixelSize == b.pixelSize;
    }

    std::mutex mutex_;
    std::vector<Entry> idle_;  // the most recently given last
};

// A source on loan from the pool, given back when its user is done with it.
class PooledGlyphSource final : public GlyphSource {
public:
    explicit PooledGlyphSource(IdleSources::Entry entry) : entry_(std::move(entry)) {}
    ~PooledGlyphSource() override { IdleSources::Instance().Give(std::move(entry_)); }
    PooledGlyphSource(const PooledGlyphSource&) = delete;
    PooledGlyphSource& operator=(const PooledGlyphSource&) = delete;

    uint32_t GetGlyphOutline(char32_t code, GLYPHMETRICS* metrics, uint32_t bufferSize,
                             void* buffer) override {
        return entry_.source->GetGlyphOutline(code, metrics, bufferSize, buffer);
    }
    std::string LastError() const override { return entry_.source->LastError(); }
    std::optional<GlyphId> FindGlyph(char32_t code) override { return entry_.source->FindGlyph(code); }
    uint32_t GetGlyphOutlineById(GlyphId glyph, GLYPHMETRICS* metrics, uint32_t bufferSize,
                                 void* buffer) override {
        return entry_.source->GetGlyphOutlineById(glyph, metrics, bufferSize, buffer);
    }
    std::optional<FaceInfo> Face(uint16_t face) const override { return entry_.source->Face(face); }

private:
    IdleSources::Entry entry_;
};

}  // namespace

std::unique_ptr<GlyphSource> OpenGlyphSource(const FontRequest& request, bool requireExact,
                                             std::string* error) {
    std::optional<IdleSources::Entry> entry = IdleSources::Instance().Take(request);
    if (!entry) {
        auto faces = std::make_shared<FontFaces>(request);
        std::optional<FontMatch> match = faces->Best();
        if (!match) {
            if (error) *error = Message(Msg::NoUsableFont);
            return nullptr;
        }
        if (requireExact && !match->exact) {
            if (error) *error = NoSuchFontMessage(request.family);
            return nullptr;
        }
        auto source = std::make_unique<FreeTypeGlyphSource>(
            match->face, request.pixelSize, [faces](char32_t code) { return faces->FallbackFor(code); },
            StyleRequest{request.weight, request.italic});
        if (!source->OpenError().empty()) {
            if (error) *error = source->OpenError();
            return nullptr;
        }
        entry = IdleSources::Entry{request, match->exact, std::move(source)};
    } else if (requireExact && !entry->exact) {
        if (error) *error = NoSuchFontMessage(request.family);
        IdleSources::Instance().Give(std::move(*entry));
        return nullptr;
    }
    return std::make_unique<PooledGlyphSource>(std::move(*entry));
}

std::unique_ptr<GlyphSource> OpenFontSource(const FontRequest& request,
                                            const std::optional<FaceRef>& file, bool requireExact,
                                            std::string* error) {
    if (!file) return OpenGlyphSource(request, requireExact, error);
    if (IsHersheyFontFile(file->file)) {
        HersheyFont strokes;
        if (!ReadHersheyFont(file->file, strokes, error)) return nullptr;
        return std::make_unique<HersheyGlyphSource>(std::move(strokes), request.pixelSize);
    }
    // A file given without its family: the fallback's order is that of the file's family.
    auto faces =
        std::make_shared<FontFaces>(request, request.family.empty() ? file : std::optional<FaceRef>());
    auto source = std::make_unique<FreeTypeGlyphSource>(
        *file, request.pixelSize, [faces](char32_t code) { return faces->FallbackFor(code); });
    if (!source->OpenError().empty()) {
        if (error) *error = source->OpenError();
        return nullptr;
    }
    return source;
}

}  // namespace tracemill
