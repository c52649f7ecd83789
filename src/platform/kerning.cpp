/*
 * Measures kerning as a difference: each run of characters of one face is shaped twice with
 * HarfBuzz, with and without the kern feature, and the pen positions are subtracted. KerningShifts
 * cuts the line into runs, sets up a font for each and carries a run's final shift on to the next,
 * while PenPositions does the shaping. Since runs are shaped apart, no pair is kerned across a
 * change of face.
 */
#include "platform/kerning.h"

#include <hb.h>

#include <algorithm>
#include <cmath>

#include "platform/messages.h"

namespace tracemill {
namespace {

// The pen position of each character's first glyph, shaped with or without kerning and nothing
// else changed; clusters are indices into the run.
std::vector<int64_t> PenPositions(hb_font_t* font, const std::vector<hb_codepoint_t>& codes, bool kern) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_codepoints(buffer, codes.data(), static_cast<int>(codes.size()), 0,
                             static_cast<int>(codes.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    // Fills in what is still unset, such as the script, so the direction set above stays.
    hb_buffer_guess_segment_properties(buffer);
    const hb_feature_t feature{HB_TAG('k', 'e', 'r', 'n'), kern ? 1u : 0u, HB_FEATURE_GLOBAL_START,
                               HB_FEATURE_GLOBAL_END};
    hb_shape(font, buffer, &feature, 1);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<int64_t> at(codes.size(), INT64_MIN);
    int64_t pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned cluster = info[i].cluster;
        if (cluster < at.size() && at[cluster] == INT64_MIN) at[cluster] = pen + pos[i].x_offset;
        pen += pos[i].x_advance;
    }
    hb_buffer_destroy(buffer);
    // A character merged into the cluster before it moves with that cluster.
    int64_t last = 0;
    // If characters 0 and 1 form one ligature and character 2 starts at 640, the positions 0,
    // unset, 640 become 0, 0, 640.
    for (int64_t& p : at) {
        if (p == INT64_MIN) p = last;
        last = p;
    }
    return at;
}

}  // namespace

std::vector<int64_t> KerningShifts(const std::vector<KernChar>& chars,
                                   const std::function<std::optional<FaceInfo>(uint16_t)>& faceInfo,
                                   std::string& error) {
    std::vector<int64_t> shifts(chars.size(), 0);
    int64_t carried = 0;  // what the runs before have moved the line by
    for (std::size_t start = 0; start < chars.size();) {
        std::size_t end = start + 1;
        while (end < chars.size() && chars[end].face == chars[start].face) ++end;
        const std::optional<FaceInfo> info = faceInfo(chars[start].face);
        int64_t moved = 0;
        if (info) {
            hb_blob_t* blob = hb_blob_create_from_file_or_fail(info->file.file.c_str());
            if (!blob) {
                error = Message(Msg::FontFileNotOpened, info->file.file);
                return {};
            }
            hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(info->file.index));
            hb_font_t* font = hb_font_create(face);
            // The scale makes HarfBuzz's units 1/64 pixel: 20.5 pixels give 1312 units per em. The
            // clamp keeps the conversion to int in range.
            const double scaled = std::round(info->pixelSize * 64.0);
            const auto em = static_cast<int>(std::clamp(scaled, 1.0, double(1 << 24)));
            hb_font_set_scale(font, em, em);
            std::vector<hb_codepoint_t> codes;
            for (std::size_t i = start; i < end; ++i) codes.push_back(chars[i].code);
            const std::vector<int64_t> with = PenPositions(font, codes, true);
            const std::vector<int64_t> without = PenPositions(font, codes, false);
            for (std::size_t i = start; i < end; ++i) {
                // With positions 0, 600 and 1180 against 0, 640 and 1260, the shifts are 0, -40
                // and -80. The last one stays in moved and is added to carried, so the next run
                // starts 80 units further left.
                moved = with[i - start] - without[i - start];
                shifts[i] = carried + moved;
            }
            hb_font_destroy(font);
            hb_face_destroy(face);
            hb_blob_destroy(blob);
        } else {
            for (std::size_t i = start; i < end; ++i) shifts[i] = carried;
        }
        carried += moved;
        start = end;
    }
    return shifts;
}

}  // namespace tracemill
