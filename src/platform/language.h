// The language the program speaks to its user, for the whole process: Japanese, the program's
// own, unless the locale or the user asks for English. Every text in the message table has one
// text in each language; the choice picks the column.
#pragma once

#include <optional>
#include <string_view>

#include "platform/messages.h"

namespace tracemill {

enum class Language { Japanese, English };

// The language of every text made from now on. Set it before starting threads that make texts.
void SetLanguage(Language language);
Language CurrentLanguage();

// The language a locale asks for, as the C library decides which variable names it: the first
// of LC_ALL, LC_MESSAGES and LANG that is set and not empty. English when that names English
// ("en", "en_US.UTF-8", "en@quot"), Japanese for anything else, "C" and unset included.
Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);
Language LanguageOfEnvironment();

// The language a user names: "ja" or "en", spelled exactly; nothing for any other word.
std::optional<Language> LanguageByCode(std::string_view code);

// A message's text in the given language, with its "%s" still in it.
std::string_view MessageTextIn(Msg id, Language language);

}  // namespace tracemill
