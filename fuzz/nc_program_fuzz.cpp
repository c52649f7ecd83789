// The coordinate-text reader with the NC generator behind it, as --nc-from and the "nc" stage
// use them on a text the user may have edited by hand. The first byte picks the options.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "nc/nc_program.h"
#include "platform/text_lines.h"

using namespace tracemill;
using namespace tracemill::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    NcOptions options;
    options.changedOnly = (flags & 1) != 0;
    if ((flags & 2) != 0) {
        // Work areas and origins from the ordinary to the extremes a settings file may hold.
        static constexpr int32_t kValues[] = {450, 150, 0, -1, 2147483647, -2147483647 - 1, 7, 1000};
        options.center =
            NcCentring{kValues[(flags >> 2) & 7], kValues[(flags >> 5) & 7],
                       (flags & 0x80) ? -2147483647 - 1 : 0, (flags & 0x80) ? 2147483647 : 0};
    }

    const NcResult result = MakeNcProgramFromText(text, options);
    if (result.status == 0) {
        FUZZ_CHECK(result.error.empty(), result.error);
        FUZZ_CHECK(!result.text.empty() && result.text.back() == '\n', result.text);
        FUZZ_CHECK(CountLines(result.text) == result.lineCount, result.text);
        FUZZ_CHECK(result.text.rfind("%\n", 0) == 0, result.text);
        // A controller reads no exponent form, and no coordinate beyond any machine's reach.
        FUZZ_CHECK(result.text.find_first_of("Ee") == std::string::npos, result.text);
        FUZZ_CHECK(
            result.text.find("nan") == std::string::npos && result.text.find("inf") == std::string::npos,
            result.text);
    } else {
        FUZZ_CHECK(result.text.empty(), result.text);
        FUZZ_CHECK(!result.error.empty(), "no message");
        FUZZ_CHECK(IsCleanText(result.error), result.error);
    }
    return 0;
}
