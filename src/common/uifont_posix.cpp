// The family for Japanese text: fontconfig's match for the language "ja".
#include "common/uifont.h"

#include <fontconfig/fontconfig.h>

namespace norvik {

QStringList JapaneseFontFamilies() {
  QStringList names;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja"));
  if (pattern == nullptr) return names;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return names;
  // fontconfig always matches something: only a font whose letters cover Japanese counts.
  FcLangSet* languages = nullptr;
  if (FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
      FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual) {
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
      names.append(QString::fromUtf8(reinterpret_cast<const char*>(family)));
  }
  FcPatternDestroy(match);
  return names;
}

}  // namespace norvik
