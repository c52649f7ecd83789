#include "platform/vertical_shaping.h"

#include "platform/messages.h"
#include "platform/unicode_properties.h"

#include <hb-ot.h>
#include <hb.h>

#include <cmath>
#include <map>
#include <memory>

namespace tracemill {

namespace {

constexpr hb_tag_t kHanScript = HB_TAG('h', 'a', 'n', 'i');
constexpr hb_tag_t kJapanese = HB_TAG('J', 'A', 'N', ' ');

// A face opened for shaping at the pixel size, in 1/64 pixel.
struct ShapingFace {
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    hb_position_t em = 0;       // the em, which is the pixel size
    hb_position_t emTop = 0;    // top of the ideographic em box above the baseline
    hb_position_t central = 0;  // centre of the ideographic em box above the baseline

    ~ShapingFace() {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
};

// A face without vertical metrics sets every glyph in the ideographic em box: the em as its
// advance, its origin at the box's top on the glyph's horizontal centre.
// The face comes as the font data of the font the functions are set on.
void EmBoxAdvances(hb_font_t*, void* fontData, unsigned count, const hb_codepoint_t*, unsigned,
                   hb_position_t* firstAdvance, unsigned advanceStride, void*) {
    const auto* f = static_cast<const ShapingFace*>(fontData);
    auto* at = reinterpret_cast<unsigned char*>(firstAdvance);
    for (unsigned i = 0; i < count; ++i, at += advanceStride) {
        *reinterpret_cast<hb_position_t*>(at) = -f->em;
    }
}

hb_bool_t EmBoxOrigin(hb_font_t* font, void* fontData, hb_codepoint_t glyph, hb_position_t* x,
                      hb_position_t* y, void*) {
    const auto* f = static_cast<const ShapingFace*>(fontData);
    *x = hb_font_get_glyph_h_advance(font, glyph) / 2;
    *y = f->emTop;
    return true;
}

hb_font_funcs_t* EmBoxFuncs() {
    static hb_font_funcs_t* const funcs = [] {
        hb_font_funcs_t* f = hb_font_funcs_create();
        hb_font_funcs_set_glyph_v_advances_func(f, EmBoxAdvances, nullptr, nullptr);
        hb_font_funcs_set_glyph_v_origin_func(f, EmBoxOrigin, nullptr, nullptr);
        hb_font_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

bool HasTable(hb_face_t* face, hb_tag_t tag) {
    hb_blob_t* table = hb_face_reference_table(face, tag);
    const bool has = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    return has;
}

std::unique_ptr<ShapingFace> OpenShapingFace(const FaceInfo& info, std::string& error) {
    auto f = std::make_unique<ShapingFace>();
    f->blob = hb_blob_create_from_file_or_fail(info.file.file.c_str());
    if (!f->blob) {
        error = Message(Msg::FontFileNotOpened, info.file.file);
        return nullptr;
    }
    f->face = hb_face_create(f->blob, static_cast<unsigned>(info.file.index));
    hb_font_t* parent = hb_font_create(f->face);
    const double scaled = std::round(info.pixelSize * 64.0);
    if (!(scaled >= 1 && scaled <= (1 << 24))) {
        hb_font_destroy(parent);
        error = Message(Msg::FontSizeOutOfRange, std::to_string(info.pixelSize));
        return nullptr;
    }
    f->em = static_cast<hb_position_t>(scaled);
    hb_font_set_scale(parent, f->em, f->em);
    hb_ot_layout_get_baseline_with_fallback(parent, HB_OT_LAYOUT_BASELINE_TAG_IDEO_EMBOX_TOP_OR_RIGHT,
                                            HB_DIRECTION_LTR, kHanScript, kJapanese, &f->emTop);
    hb_ot_layout_get_baseline_with_fallback(parent, HB_OT_LAYOUT_BASELINE_TAG_IDEO_EMBOX_CENTRAL,
                                            HB_DIRECTION_LTR, kHanScript, kJapanese, &f->central);
    if (HasTable(f->face, HB_TAG('v', 'h', 'e', 'a')) && HasTable(f->face, HB_TAG('v', 'm', 't', 'x'))) {
        f->font = parent;
    } else {
        f->font = hb_font_create_sub_font(parent);
        hb_font_destroy(parent);
        hb_font_set_funcs(f->font, EmBoxFuncs(), f.get(), nullptr);
    }
    return f;
}

struct Run {
    hb_buffer_t* buffer = hb_buffer_create();
    ~Run() { hb_buffer_destroy(buffer); }

    // Shapes codes[start, start + count) with the rest of the line as context; the clusters
    // are indices into codes.
    void Shape(ShapingFace& f, const std::vector<hb_codepoint_t>& codes, std::size_t start,
               std::size_t count, bool upright) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_codepoints(buffer, codes.data(), static_cast<int>(codes.size()),
                                 static_cast<unsigned>(start), static_cast<int>(count));
        // Sideways text keeps the order of the string, as horizontal text does.
        hb_buffer_set_direction(buffer, upright ? HB_DIRECTION_TTB : HB_DIRECTION_LTR);
        hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
        hb_buffer_guess_segment_properties(buffer);
        // HarfBuzz applies vert to vertical text by itself; vrt2 is its superset for fonts
        // that have it, and the lookups the two share are applied once.
        const hb_feature_t vrt2{HB_TAG('v', 'r', 't', '2'), 1, HB_FEATURE_GLOBAL_START,
                                HB_FEATURE_GLOBAL_END};
        hb_shape(f.font, buffer, upright ? &vrt2 : nullptr, upright ? 1 : 0);
    }
};

bool HasVerticalAlternate(ShapingFace& f, Run& run, hb_codepoint_t code) {
    hb_codepoint_t nominal = 0;
    if (!hb_font_get_nominal_glyph(f.font, code, &nominal)) return false;
    run.Shape(f, {code}, 0, 1, true);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(run.buffer, &count);
    return count == 1 && info[0].codepoint != nominal;
}

}  // namespace

VerticalOrientation OrientationOf(char32_t code) {
    switch (VerticalOrientationProperty(code)) {
    case UnicodeVerticalOrientation::Rotated: return VerticalOrientation::Sideways;
    case UnicodeVerticalOrientation::TransformedRotated: return VerticalOrientation::UprightIfAlternate;
    case UnicodeVerticalOrientation::Upright:
        break;  // also upright with a typographic change (small kana, 、。)
    }
    return VerticalOrientation::Upright;
}

VerticalLine ShapeVertical(const std::vector<VerticalChar>& chars,
                           const std::function<std::optional<FaceInfo>(uint16_t)>& faceInfo) {
    VerticalLine line;
    std::map<uint16_t, std::unique_ptr<ShapingFace>> faces;
    auto faceOf = [&](uint16_t id) -> ShapingFace* {
        auto it = faces.find(id);
        if (it != faces.end()) return it->second.get();
        std::optional<FaceInfo> info = faceInfo ? faceInfo(id) : std::nullopt;
        if (!info) {
            line.error = Message(Msg::VerticalNeedsFontFile);
            return nullptr;
        }
        std::unique_ptr<ShapingFace> opened = OpenShapingFace(*info, line.error);
        ShapingFace* f = opened.get();
        if (f) faces.emplace(id, std::move(opened));
        return f;
    };

    Run run;
    std::vector<hb_codepoint_t> codes;
    codes.reserve(chars.size());
    for (const VerticalChar& c : chars) codes.push_back(c.code);
    std::vector<char> upright(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        switch (OrientationOf(chars[i].code)) {
        case VerticalOrientation::Upright: upright[i] = true; break;
        case VerticalOrientation::Sideways: upright[i] = false; break;
        case VerticalOrientation::UprightIfAlternate: {
            ShapingFace* f = faceOf(chars[i].face);
            if (!f) return line;
            upright[i] = HasVerticalAlternate(*f, run, chars[i].code);
            break;
        }
        }
    }

    int64_t penY = 0;
    for (std::size_t start = 0; start < chars.size();) {
        std::size_t end = start + 1;
        while (end < chars.size() && chars[end].face == chars[start].face &&
               upright[end] == upright[start]) {
            ++end;
        }
        ShapingFace* f = faceOf(chars[start].face);
        if (!f) return line;
        run.Shape(*f, codes, start, end - start, upright[start]);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(run.buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(run.buffer, nullptr);
        int64_t along = 0;  // run length so far, downwards
        for (unsigned k = 0; k < count; ++k) {
            ShapedGlyph g;
            g.glyph = GlyphId{chars[start].face, info[k].codepoint};
            g.character = info[k].cluster;
            if (upright[start]) {
                // The offsets lead from the pen, on the centre line, to the glyph's origin.
                g.x = pos[k].x_offset;
                g.y = penY - along + pos[k].y_offset;
                along -= pos[k].y_advance;
            } else {
                // The run's baseline goes down the column with the ideographic centre of the
                // face on the centre line; turning clockwise takes the run's x down and its y
                // to the right.
                g.sideways = true;
                g.x = -int64_t{f->central} + pos[k].y_offset;
                g.y = penY - (along + pos[k].x_offset);
                along += pos[k].x_advance;
            }
            line.glyphs.push_back(g);
        }
        penY -= along;
        start = end;
    }
    line.advance = -penY;
    return line;
}

}  // namespace tracemill
