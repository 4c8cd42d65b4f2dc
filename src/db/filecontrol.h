// Path joining and the location of the database file.
#pragma once

#include <QString>

namespace norvik {

// The database file's name in the program's folder.
inline constexpr char16_t kDatabaseFileName[] = u"mp3db.txt";

// folder + exactly one separator + name: no second separator when the folder already ends
// with one (a drive or file-system root). The separator is the platform's.
QString JoinPath(const QString& folder, const QString& name);

// A folder as the build and the folder lists hold it: absolute, cleaned, with the
// platform's separators.
QString NativeFolder(const QString& folder);

// JoinPath(ProgramFolder(), "mp3db.txt"): where a build writes the database.
QString DatabasePath();

// The database as searches, exports and the start read it: DatabasePath(), or while only an
// earlier version's copy exists (the older per-user folder), that copy (programfolder.h).
QString DatabasePathToRead();

// After a build wrote DatabasePath() whole: the older folder's database and the files that
// belong to it (its index) are removed, so nothing reads them any more.
void RemoveOlderDatabase();

}  // namespace norvik
