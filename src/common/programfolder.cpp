// The program-folder rule.
#include "common/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace norvik {
namespace {

QString& TestingFolder() {
  static QString folder;
  return folder;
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

QString ComputeProgramFolder() {
  const QString exeFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
  if (!exeFolder.isEmpty() && FolderIsWritable(exeFolder)) return exeFolder;
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(data);
  return QDir::toNativeSeparators(data);
}

}  // namespace

QString ProgramFolder() {
  if (!TestingFolder().isEmpty()) return TestingFolder();
  static const QString folder = ComputeProgramFolder();
  return folder;
}

QString ExecutableBaseName() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void SetProgramFolderForTesting(const QString& folder) { TestingFolder() = folder; }

bool IsWritableFolder(const QString& folder) { return FolderIsWritable(folder); }

QChar PathSeparator() {
#ifdef Q_OS_WIN
  return QLatin1Char('\\');
#else
  return QLatin1Char('/');
#endif
}

}  // namespace norvik
