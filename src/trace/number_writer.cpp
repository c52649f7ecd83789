#include "trace/number_writer.h"

#include <cstring>
#include <string>

#include "platform/numtext.h"

namespace tracemill {

namespace {

char* Copy(char* out, const std::string& text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

char* WriteGeneral(char* out, double value) { return Copy(out, FormatGeneral(value)); }

char* WriteFixed3(char* out, double value) { return Copy(out, FormatFixed3(value)); }

}  // namespace tracemill
