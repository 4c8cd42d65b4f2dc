// Where the program keeps its own files (mp3db.txt, norvik.ini).
//
// The executable's folder when it is writable; otherwise (a read-only install) the per-user
// application data folder, created on first use.
#pragma once

#include <QString>

namespace norvik {

// The program's folder, by the rule above. Computed once per process.
QString ProgramFolder();

// The executable's file name without its extension ("norvik").
QString ExecutableBaseName();

// Tests point the program folder at a temporary folder; an empty path restores the rule.
void SetProgramFolderForTesting(const QString& folder);

// Whether a new file can be made in folder, found by making one (permission bits alone
// miss read-only mounts and ACLs, and on Windows a folder's read-only flag means nothing).
bool IsWritableFolder(const QString& folder);

// The platform's path separator as the program writes it ("\" on Windows, "/" elsewhere).
QChar PathSeparator();

}  // namespace norvik
