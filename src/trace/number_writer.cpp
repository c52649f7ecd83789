#include "trace/number_writer.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/numtext.h"

namespace tracemill {

// FormatGeneral and FormatFixed3 build a std::string from an 18-digit decimal expansion; that
// would be most of the tracer's time. Every number of an ordinary coordinate text lies in the
// range where the integer rounding of the number texts applies, giving the same text; anything
// else goes through the functions themselves.

namespace {

char* Copy(char* out, const std::string& text) {
    if (text.size() > kNumberBufferSize) std::abort();  // cannot happen for a finite double
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

char* WriteGeneral(char* out, double value) {
    if (const std::optional<DecimalDigits> digits = GeneralDigits(value)) {
        return WriteDecimal(out, *digits);
    }
    return Copy(out, FormatGeneral(value));
}

char* WriteFixed3(char* out, double value) {
    int64_t quick = 0;
    if (QuickThousandths(value, quick)) return WriteThousandths(out, quick);
    if (const std::optional<int64_t> thousandths = numtext_detail::ExactThousandths(value)) {
        return WriteThousandths(out, *thousandths);
    }
    return Copy(out, FormatFixed3(value));
}

}  // namespace tracemill
