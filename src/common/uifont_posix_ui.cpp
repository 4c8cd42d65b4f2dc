// The families for Japanese text: fontconfig's ranking for the language "ja", the fonts
// that cover Japanese, those with proportional Latin letters first (a user-interface font;
// IPAGothic, for one, sets Latin at a fixed width where IPAPGothic or Noto Sans CJK JP do
// not). Whether a family has Latin letters at all is the font database's answer
// (HasLatinAndJapanese), asked by the choice.
#include "common/uifont_ui.h"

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
  // fontconfig ranks every font: only those whose letters cover Japanese count, in its
  // order, the proportional ones before the others.
  QStringList fixedSpacing;
  for (int i = 0; i < ranked->nfont; ++i) {
    FcPattern* font = ranked->fonts[i];
    if (!CoversJapanese(font)) continue;
    QStringList& list = Proportional(font) ? names : fixedSpacing;
    for (const QString& name : FamilyNames(font))
      if (!list.contains(name)) list.append(name);
  }
  FcFontSetDestroy(ranked);
  for (const QString& name : fixedSpacing)
    if (!names.contains(name)) names.append(name);
  return names;
}

}  // namespace norvik
