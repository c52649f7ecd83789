// Font files behind a font request, found through fontconfig in the way the window toolkit's
// fontconfig-based font database finds them, so that the outlines traced come from the very face
// the font image is drawn with, and a character that face lacks comes from the same fallback.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/glyph_outline.h"

namespace tracemill {

struct FontMatch {
    FaceRef face;
    std::string family;  // the face's first family name
    std::string style;   // the face's first style name
    // The requested family is one of the face's family names (compared ignoring case). When it
    // is not, the face is only fontconfig's best substitute for a family the system lacks.
    bool exact = false;
};

// One fontconfig sort for a request: every installed face, best first. The face for the request
// and the fallback for a missing character both come from this one list.
class FontFaces {
public:
    // familyOf stands for the request's family when it names none (a font file given by its
    // path): that face's family is looked up only when the list is first needed, as a run whose
    // file holds every character never needs it.
    explicit FontFaces(const FontRequest& request, std::optional<FaceRef> familyOf = std::nullopt);
    ~FontFaces();
    FontFaces(const FontFaces&) = delete;
    FontFaces& operator=(const FontFaces&) = delete;

    // The face drawn for the request: the best-sorted face of the requested family when the
    // system has that family (the toolkit matches families by name before anything else),
    // otherwise fontconfig's best substitute with exact == false. nullopt when fontconfig knows
    // no font at all.
    std::optional<FontMatch> Best() const;

    // The first face of the sorted list whose character set covers the code point.
    std::optional<FaceRef> FallbackFor(char32_t code) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Convenience for a single lookup.
std::optional<FontMatch> MatchFont(const FontRequest& request);

// The window's own font, which also draws the lettering until the user picks another.
inline constexpr const char* kWindowFontFamily = "IPAPGothic";
inline constexpr int kWindowFontPixels = 12;

// The family name a font file gives its face (the last face when the index is beyond them), as
// fontconfig names it; nullopt when the file holds no face FreeType can open.
std::optional<std::string> FontFileFamily(const std::string& file, int faceIndex);

// Whether FreeType opens the file as a font of at least one face: what FontFileFamily asks,
// found without reading the whole face (its character set is most of that).
bool FontFileHasFace(const std::string& file);

// The message for a family the system does not have.
std::string NoSuchFontMessage(const std::string& family);

// A glyph source for the request at its pixel size, with fallback faces for characters the face
// lacks. With requireExact, a missing family is refused: nullptr and *error set to
// NoSuchFontMessage. Without it the best substitute is used, which is what the toolkit draws.
// nullptr with *error also when no font is found at all or the face file cannot be opened.
// A source, once its user destroys it, is kept for the next request of the same font (family,
// style, weight, slant and size) with the glyphs it has loaded; each source serves one user at
// a time, so users on different threads each get their own.
std::unique_ptr<GlyphSource> OpenGlyphSource(const FontRequest& request, bool requireExact,
                                             std::string* error);

// The same, or, when file is given, that font file at the request's size: a Hershey font
// (.jhf) as single strokes, any other with the request's fallback faces for characters it
// lacks. nullptr with *error (in the user's language) when it cannot be opened.
std::unique_ptr<GlyphSource> OpenFontSource(const FontRequest& request,
                                            const std::optional<FaceRef>& file, bool requireExact,
                                            std::string* error);

}  // namespace tracemill
