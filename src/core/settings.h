// The settings file (norvik.ini beside the program): its keys, the values they hold, and
// reading and writing it. Logic only; the main window applies the values to its controls.
//
// Format: one setting per line, CR LF ended, in the program's code page. A line is a tag
// (everything up to and including its first ">") immediately followed by the value.
#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

#include "db/dbfile.h"
#include "export/csvsettings.h"

namespace norvik {

// The tags of the settings file, in the order they are written.
namespace settingskeys {
inline constexpr QLatin1String kApplication{"<Application>"};
inline constexpr QLatin1String kSerchPath{"<SerchPath>"};
inline constexpr QLatin1String kRecursive{"<Recursive>"};
inline constexpr QLatin1String kWidth{"<Width>"};
inline constexpr QLatin1String kHeight{"<Height>"};
inline constexpr QLatin1String kX{"<X>"};
inline constexpr QLatin1String kY{"<Y>"};
inline constexpr QLatin1String kWState{"<WState>"};
inline constexpr QLatin1String kOpValuePrefix{"<OpValue"};  // + 1..4 + ">"
inline constexpr QLatin1String kCkValuePrefix{"<CkValue"};  // + 1..5 + ">"
inline constexpr QLatin1String kCkValue6{"<CkValue6>"};
inline constexpr QLatin1String kKeyWd{"<KeyWd>"};
inline constexpr QLatin1String kCsvFileName{"<CSV_fname>"};
inline constexpr QLatin1String kCsvSeparator{"<CSV_sep>"};
inline constexpr QLatin1String kCsvQuote{"<CSV_dq>"};
inline constexpr QLatin1String kCsvItemPrefix{"<CSV_item"};    // + position + ">"
inline constexpr QLatin1String kCsvCheckPrefix{"<CSV_check"};  // + position + ">"
inline constexpr QLatin1String kTrue{"True"};
inline constexpr QLatin1String kFalse{"False"};
inline constexpr QLatin1String kFileExtension{".ini"};
}  // namespace settingskeys

inline constexpr int kMatchModeCount = 4;  // the 検索条件 buttons
inline constexpr int kFieldBoxCount = 5;   // the 選択項目 boxes

// Every value the settings file holds, with its first-start default.
struct Settings {
  QString PlayerPath;    // <Application>; empty: the first-start question runs
  QString SearchFolder;  // <SerchPath>; empty: no folder saved
  int Recursive = 1;     // サブフォルダも検索 state: 0 off, 1 on, 2 greyed
  int Width = 0;         // outer size and position of the main window, twips
  int Height = 0;
  int X = 0;
  int Y = 0;
  int WindowState = 0;  // <WState>: 0 normal, 1 minimized, 2 maximized
  // <OpValue1..4>: the 検索条件 buttons (exact, prefix, suffix, partial match). Loading keeps
  // them exclusive the way option buttons are: a "True" turns the others off.
  std::array<bool, kMatchModeCount> MatchModeButtons{false, false, false, true};
  // <CkValue1..5>: the 選択項目 boxes' states (0 off, 1 on, 2 greyed), by DbField.
  std::array<int, kFieldBoxCount> FieldBoxes{1, 1, 1, 1, 0};
  int FoldingBox = 1;           // <CkValue6>: the 全半同一視 box's state
  QStringList KeywordHistory;   // <KeyWd>: most recent first
  CsvSettings Csv;
  friend bool operator==(const Settings&, const Settings&) = default;
};

struct SettingsLoadResult {
  bool Opened = false;    // the file could be opened
  bool Complete = false;  // every line was applied; only then are the folder restore and
                          // the database decision made
  int StoppedAtLine = 0;  // the line (from 1) whose value could not be converted
};

struct SettingsWriteResult {
  bool Ok = true;
  int ErrorNumber = 0;  // the system's error number, else the QFileDevice::FileError code
  QString Description;
  // The text the window shows when saving failed: "<number>,<description>".
  QString Message() const;
};

// norvik.ini: the executable's base name + ".ini" in the settings folder (programfolder.h):
// where the settings are written.
QString SettingsFilePath();

// The settings file of the program named baseName (the executable's own by default; the
// command line reads the window program's "norvik") as it is read: in the settings folder, or
// while only an earlier version's copy exists (the older per-user folder), that copy.
QString SettingsFilePathToRead(const QString& baseName = QString());

// After the settings were written whole to SettingsFilePath(): removes the older copy.
void RemoveOlderSettingsFile();

// Applies the file's lines to data in file order. The CSV item lists are reset to one empty
// entry first (even when the file cannot be opened); every other value keeps what data
// held unless a line sets it. A value that cannot be converted stops the load at its line;
// the values set before it stay.
SettingsLoadResult ReadSettingsFile(const QString& path, Settings& data);

// Writes every key in its order through a temporary file that replaces the old one only
// when it is complete. The CSV keys are written only with a CSV file name. Line breaks in
// text values, and TABs in history entries, become spaces: the format has no escape for them.
SettingsWriteResult WriteSettingsFile(const QString& path, const Settings& data);

// The most DatabaseBelongsTo reads of the database's first line: the longest line the
// database reader takes.
inline constexpr qsizetype kMaxDbFirstLineBytes = kMaxDbLineBytes;

// Whether the database at databasePath was built for folder: its first line contains the
// folder (exact, case-sensitive). False when the file is missing, empty or not a regular
// file, when its first line is longer than kMaxDbFirstLineBytes, or when folder is empty.
// Reads at most kMaxDbFirstLineBytes + 1 bytes.
bool DatabaseBelongsTo(const QString& folder, const QString& databasePath);

}  // namespace norvik
