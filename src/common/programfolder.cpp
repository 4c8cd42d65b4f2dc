// The program-folder rule.
#include "common/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/settingsfolder.h"

namespace norvik {
namespace {

// Set by the build: an installed program never writes into its own folder.
constexpr bool kInstalledBuild = NORVIK_INSTALLED != 0;

FileFolders& TestingFolders() {
  static FileFolders folders;
  return folders;
}

bool FolderIsWritable(const QString& folder) {
  // QFileInfo::isWritable looks at permission bits only; a probe file tells the truth
  // (read-only mounts, ACLs).
  QFile probe(QDir(folder).filePath(QStringLiteral(".norvik-write-probe")));
  if (!probe.open(QIODevice::WriteOnly)) return false;
  probe.close();
  probe.remove();
  return true;
}

// The executable's folder, native separators; empty when the system does not tell.
QString ExecutableFolder() {
  const QString path = ExecutablePath();
  return path.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

FileFolders ComputeFileFolders() {
  FolderFacts facts;
  facts.ExecutableFolder = ExecutableFolder();
  facts.InstalledBuild = kInstalledBuild;
  // The probe is not even tried in an installed build (root could write into /usr/bin).
  facts.ExecutableFolderWritable = !facts.InstalledBuild && !facts.ExecutableFolder.isEmpty() &&
                                   FolderIsWritable(facts.ExecutableFolder);
  // The per-user folders only where the rule takes them.
  if (facts.InstalledBuild || !facts.ExecutableFolderWritable) {
    facts.LocalData = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    facts.SettingsData = PerUserSettingsLocation();
    facts.OlderData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  }
  FileFolders folders = ChooseFileFolders(facts);
  if (folders.Database != facts.ExecutableFolder) {
    QDir().mkpath(folders.Database);
    QDir().mkpath(folders.Settings);
  }
  return folders;
}

bool SameFolder(const QString& a, const QString& b) {
  return QDir::cleanPath(QDir::fromNativeSeparators(a)) ==
         QDir::cleanPath(QDir::fromNativeSeparators(b));
}

QString InFolder(const QString& folder, const QString& name) {
  return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

}  // namespace

FileFolders ChooseFileFolders(const FolderFacts& facts) {
  FileFolders folders;
  if (!facts.InstalledBuild && facts.ExecutableFolderWritable) {
    folders.Database = facts.ExecutableFolder;
    folders.Settings = facts.ExecutableFolder;
    return folders;  // as it always was: nothing moved
  }
  folders.Database = QDir::toNativeSeparators(facts.LocalData);
  folders.Settings = QDir::toNativeSeparators(facts.SettingsData);
  folders.Older = QDir::toNativeSeparators(facts.OlderData);
  return folders;
}

FileFolders ProgramFileFolders() {
  if (!TestingFolders().Database.isEmpty()) return TestingFolders();
  static const FileFolders folders = ComputeFileFolders();
  return folders;
}

QString ProgramFolder() { return ProgramFileFolders().Database; }

QString SettingsFolder() { return ProgramFileFolders().Settings; }

QString PathToRead(const QString& folder, const QString& name) {
  const QString path = InFolder(folder, name);
  const QString older = ProgramFileFolders().Older;
  if (older.isEmpty() || SameFolder(older, folder) || QFileInfo::exists(path)) return path;
  const QString olderPath = InFolder(older, name);
  return QFileInfo(olderPath).isFile() ? olderPath : path;
}

bool RemoveOlderCopies(const QString& folder, const QStringList& names) {
  const QString older = ProgramFileFolders().Older;
  if (older.isEmpty() || SameFolder(older, folder)) return true;
  // Only once the new file is there: the older copy is never the only one removed.
  if (names.isEmpty() || !QFileInfo(InFolder(folder, names.front())).isFile()) return false;
  bool removed = true;
  for (const QString& name : names) {
    const QString olderPath = InFolder(older, name);
    if (QFileInfo(olderPath).isFile() && !QFile::remove(olderPath)) removed = false;
  }
  return removed;
}

QString ProgramFilesFolder() {
  if (kInstalledBuild) return QDir::toNativeSeparators(QStringLiteral(NORVIK_INSTALLED_DATA_DIR));
  return ExecutableFolder();
}

QString ExecutableBaseName() { return QFileInfo(ExecutablePath()).completeBaseName(); }

void SetProgramFolderForTesting(const QString& folder) {
  TestingFolders() = FileFolders{folder, folder, QString()};
}

void SetFileFoldersForTesting(const FileFolders& folders) { TestingFolders() = folders; }

bool IsWritableFolder(const QString& folder) { return FolderIsWritable(folder); }

}  // namespace norvik
