// Path joining and the location of the database file.
#pragma once

#include <QString>

namespace norvik {

// The database file's name in the program's folder.
inline constexpr char16_t kDatabaseFileName[] = u"mp3db.txt";

// folder + exactly one separator + name: no second separator when the folder already ends
// with one (a drive or file-system root). The separator is the platform's.
QString JoinPath(const QString& folder, const QString& name);

// JoinPath(ProgramFolder(), "mp3db.txt").
QString DatabasePath();

}  // namespace norvik
