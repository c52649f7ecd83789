// Loads fontconfig's configuration as every font lookup does, then loses one pattern of its own
// unless told to destroy it. In the sanitizer build LeakSanitizer must report the lost pattern
// (a suppression naming the whole library hid exactly this) and nothing when it is destroyed
// (the library's own loss while it loads its configuration is not ours to report).
#include <fontconfig/fontconfig.h>

#include <cstring>

int main(int argc, char** argv) {
    FcConfig* config = FcConfigGetCurrent();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    if (argc > 1 && std::strcmp(argv[1], "--destroy") == 0) FcPatternDestroy(pattern);
    pattern = nullptr;
    return 0;
}
