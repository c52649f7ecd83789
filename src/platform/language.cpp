/*
 * Keeps the process-wide language in one atomic value and works out a language from locale
 * variables or a code; the first variable that is set and not empty decides, even when it does not
 * name English.
 */
#include "platform/language.h"

#include <atomic>
#include <cstdlib>

namespace tracemill {
namespace {

// Atomic because a series run's worker threads read it while making their messages.
std::atomic<Language> gLanguage{Language::Japanese};

bool NamesEnglish(std::string_view locale) {
    if (locale.substr(0, 2) != "en") return false;
    // "en", "en_US" and "en.UTF-8" pass; "eng" does not, since the third character must end the
    // language part.
    return locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@';
}

}  // namespace

void SetLanguage(Language language) { gLanguage.store(language, std::memory_order_relaxed); }

Language CurrentLanguage() { return gLanguage.load(std::memory_order_relaxed); }

Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang})
        if (value && *value) return NamesEnglish(value) ? Language::English : Language::Japanese;
    return Language::Japanese;
}

Language LanguageOfEnvironment() {
    return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::optional<Language> LanguageByCode(std::string_view code) {
    if (code == "ja") return Language::Japanese;
    if (code == "en") return Language::English;
    return std::nullopt;
}

}  // namespace tracemill
