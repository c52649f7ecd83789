#include "platform/font_files.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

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
    std::string family;
    FcFontSet* sorted = nullptr;

    ~Impl() {
        if (sorted) FcFontSetDestroy(sorted);
    }
};

FontFaces::FontFaces(const FontRequest& request) : impl_(std::make_unique<Impl>()) {
    impl_->family = request.family;
    if (!FcInit()) return;
    FcPattern* pattern = RequestPattern(request);
    if (!pattern) return;
    FcResult result = FcResultNoMatch;
    // Untrimmed: a face that adds no new characters may still be the requested family's best
    // style, and the fallback search wants the whole order.
    impl_->sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
}

FontFaces::~FontFaces() = default;

std::optional<FontMatch> FontFaces::Best() const {
    FcFontSet* set = impl_->sorted;
    if (!set || set->nfont == 0) return std::nullopt;
    FcPattern* chosen = nullptr;
    bool exact = false;
    if (!impl_->family.empty()) {
        for (int i = 0; i < set->nfont; ++i) {
            if (HasFamilyName(set->fonts[i], impl_->family) && FaceOf(set->fonts[i])) {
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
    FcFontSet* set = impl_->sorted;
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

std::string NoSuchFontMessage(const std::string& family) { return Message(Msg::FontNotFound, family); }

std::unique_ptr<GlyphSource> OpenGlyphSource(const FontRequest& request, bool requireExact,
                                             std::string* error) {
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
    return source;
}

}  // namespace tracemill
