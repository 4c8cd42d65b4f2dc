// The remembered CSV export settings and the six export fields.
//
// The main window keeps one CsvSettings for the run, the settings file stores it between
// runs (app/settings.h), the export dialog is filled from it and read back into it, and the
// writer (csvwriter.h) writes by it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace norvik {

// ItemNames and ItemChecks are parallel lists (positions from the first); a settings file can
// leave them of different lengths, and a position without a flag counts as not exported.
struct CsvSettings {
  QString FileName;  // empty: no CSV settings remembered
  int Separator = 0;  // 0 tab, 1 comma
  int Quote = 0;      // 1: values wrapped in double quotes
  QStringList ItemNames{QString()};
  QList<int> ItemChecks{0};
  friend bool operator==(const CsvSettings&, const CsvSettings&) = default;
};

inline constexpr int kCsvTabSeparator = 0;
inline constexpr int kCsvCommaSeparator = 1;

// The export fields, by the names the dialog's list shows and the settings file stores.
// Names are compared exactly: any other name exports as an empty value.
namespace csvfields {
inline QString FileName() { return QStringLiteral("ファイル名"); }  // after the last separator
inline QString Title() { return QStringLiteral("タイトル"); }
inline QString Artist() { return QStringLiteral("アーティスト名"); }
inline QString Album() { return QStringLiteral("アルバム名"); }
inline QString Comment() { return QStringLiteral("コメント"); }
inline QString FullPath() { return QStringLiteral("フルパス"); }
}  // namespace csvfields

// The six field names in the dialog's order at load.
inline QStringList DefaultCsvItemNames() {
  return {csvfields::FileName(), csvfields::Title(),   csvfields::Artist(),
          csvfields::Album(),    csvfields::Comment(), csvfields::FullPath()};
}

// The dialog's load state as a settings record: no file name, tab, quoting on, the six
// fields in their order, all exported.
inline CsvSettings DefaultCsvSettings() {
  CsvSettings s;
  s.Separator = kCsvTabSeparator;
  s.Quote = 1;
  s.ItemNames = DefaultCsvItemNames();
  s.ItemChecks = QList<int>(s.ItemNames.size(), 1);
  return s;
}

}  // namespace norvik
