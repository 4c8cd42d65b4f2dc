// The family for Japanese text: fontconfig's choice for the language "ja", the first of its
// ranking with proportional Latin letters (a user-interface font; IPAGothic, for one, sets
// Latin at a fixed width where IPAPGothic or Noto Sans CJK JP do not).
#include "common/uifont.h"

#include <fontconfig/fontconfig.h>

namespace norvik {
namespace {

bool CoversJapanese(FcPattern* font) {
  FcLangSet* languages = nullptr;
  return FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
         FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

bool Proportional(FcPattern* font) {
  int spacing = FC_PROPORTIONAL;
  return FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch ||
         spacing == FC_PROPORTIONAL;
}

QStringList FamilyNames(FcPattern* font) {
  QStringList names;
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
    names.append(QString::fromUtf8(reinterpret_cast<const char*>(family)));
  return names;
}

}  // namespace

QStringList JapaneseFontFamilies() {
  QStringList names;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja"));
  if (pattern == nullptr) return names;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* ranked = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (ranked == nullptr) return names;
  // fontconfig ranks every font: only those whose letters cover Japanese count, the best
  // proportional one first, then the best of any spacing.
  QStringList anySpacing;
  for (int i = 0; i < ranked->nfont; ++i) {
    FcPattern* font = ranked->fonts[i];
    if (!CoversJapanese(font)) continue;
    if (Proportional(font)) {
      names = FamilyNames(font);
      break;
    }
    if (anySpacing.isEmpty()) anySpacing = FamilyNames(font);
  }
  FcFontSetDestroy(ranked);
  for (const QString& name : anySpacing)
    if (!names.contains(name)) names.append(name);
  return names;
}

}  // namespace norvik
