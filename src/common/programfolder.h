// Where the program keeps its own files: the database (mp3db.txt and the files that belong
// to it) and the settings file (norvik.ini).
//
// Both stay in the executable's folder when it is writable. Where it is not (a read-only
// install), and always in an installed build (NORVIK_INSTALLED, which never writes into its
// own folder), each kind has its per-user folder:
//   the database   QStandardPaths::AppLocalDataLocation (Windows: the local, not the roaming
//                  application data; Linux: ~/.local/share/norvik)
//   the settings   Windows: the roaming application data (%APPDATA%\norvik);
//                  elsewhere QStandardPaths::AppConfigLocation (~/.config/norvik)
// Earlier versions kept both in QStandardPaths::AppDataLocation there. A file found only in
// that older folder is read from it until the next complete write puts it in its own
// folder; the older copy is then removed.
#pragma once

#include <QString>
#include <QStringList>

namespace norvik {

// The folders of one process.
struct FileFolders {
  QString Database;  // the database and the files beside it (its lock, its index)
  QString Settings;  // the settings file
  QString Older;     // where earlier versions kept both; empty where nothing moved
};

// The rule above for an executable's folder. The per-user folders are given, so the rule can
// be checked for every case on every platform.
struct FolderFacts {
  QString ExecutableFolder;
  bool ExecutableFolderWritable = false;
  bool InstalledBuild = false;  // NORVIK_INSTALLED: never the executable's folder
  QString LocalData;            // AppLocalDataLocation
  QString SettingsData;         // the settings' per-user folder (see above)
  QString OlderData;            // AppDataLocation
};
FileFolders ChooseFileFolders(const FolderFacts& facts);

// The folders of this process, by the rule (per-user folders are created on first use).
// Computed once per process.
FileFolders ProgramFileFolders();

// The program's folder: where the database and the files that belong to it live.
QString ProgramFolder();
// Where the settings file lives.
QString SettingsFolder();

// The file `name` of `folder` (ProgramFolder() or SettingsFolder()) as the program reads it:
// that path, or the older folder's copy while only that one exists.
QString PathToRead(const QString& folder, const QString& name);
// Once `name` has been written whole into `folder`: removes the older folder's copies of
// `name` and of the other names given (files that belong to it), if the older folder is
// another folder. Returns false when a copy stayed (it is read no more either way).
bool RemoveOlderCopies(const QString& folder, const QStringList& names);

// The folder of the program's read-only files (the manual): the executable's folder, or in an
// installed build the program's share folder (NORVIK_INSTALLED_DATA_DIR).
QString ProgramFilesFolder();

// The executable's file name without its extension ("norvik").
QString ExecutableBaseName();

// The running executable's full path, with "/" between its names, as the system tells it
// (Linux: /proc/self/exe; Windows: GetModuleFileNameW; one per platform:
// programfolder_posix.cpp, programfolder_win32.cpp), so that finding the program's folders
// needs no application object (a command-line search starts without one). Empty when the
// system does not tell.
QString ExecutablePath();

// Tests point both files' folders at one folder (no older folder); an empty path restores
// the rule.
void SetProgramFolderForTesting(const QString& folder);
// Tests set every folder, the older one too; an empty Database restores the rule.
void SetFileFoldersForTesting(const FileFolders& folders);

// Whether a new file can be made in folder, found by making one (permission bits alone
// miss read-only mounts and ACLs, and on Windows a folder's read-only flag means nothing).
bool IsWritableFolder(const QString& folder);

}  // namespace norvik
