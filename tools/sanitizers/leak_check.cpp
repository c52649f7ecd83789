// Holds LeakSanitizer's suppressions to what they are for (sanitizer build only): fontconfig's own
// loss while it loads its configuration stays quiet, while a fontconfig object of ours that is
// never destroyed is reported. Run without arguments it must pass; with "leak" it must report
// the pattern it loses.
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // As the program looks a font up: start-up, a pattern, the sorted set, all freed.
    FcInit();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) FcFontSetDestroy(set);
    FcPatternDestroy(pattern);
    if (argc > 1 && std::strcmp(argv[1], "leak") == 0) {
        FcPattern* lost = FcPatternCreate();
        FcPatternAddString(lost, FC_FAMILY, reinterpret_cast<const FcChar8*>("lost"));
        std::printf("lost pattern %p\n", static_cast<void*>(lost));
    }
    return 0;
}
