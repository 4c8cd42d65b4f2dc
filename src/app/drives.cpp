// Drive list contents.
#include "app/drives.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include "common/pathstyle.h"

namespace norvik {
namespace {

// Turns the mounted volumes into a sorted drive list without duplicates and finds the entry that
// holds a folder. ListDrives builds the entries and passes them through OrderDrives;
// DriveIndexForFolder matches a folder against such a list. Roots are compared by the case rule of
// PathCase, and a trailing separator makes a prefix match end at a whole path component.
bool IsDriveLetterRoot(const QString& root) {
  return root.size() >= 2 && root.at(0).isLetter() && root.at(1) == QLatin1Char(':');
}

QString WithTrailingSeparator(QString path) {
  const QChar sep = QDir::separator();
  if (!path.endsWith(sep) && !path.endsWith(QLatin1Char('/'))) path += sep;
  return path;
}

}  // namespace

QString DriveText(const QString& root, const QString& name) {
  if (IsDriveLetterRoot(root)) {
    QString text = root.left(2).toLower();
    if (!name.isEmpty()) text += QStringLiteral(" [") + name + QLatin1Char(']');
    return text;
  }
  return root;
}

QList<DriveEntry> OrderDrives(QList<DriveEntry> drives, const QString& systemRoot) {
  std::stable_sort(drives.begin(), drives.end(), [&](const DriveEntry& a, const DriveEntry& b) {
    const bool aFirst = a.Root.compare(systemRoot, PathCase()) == 0;
    const bool bFirst = b.Root.compare(systemRoot, PathCase()) == 0;
    if (aFirst != bFirst) return aFirst;
    return a.Root.compare(b.Root, PathCase()) < 0;
  });
  auto same = [](const DriveEntry& a, const DriveEntry& b) {
    return a.Root.compare(b.Root, PathCase()) == 0;
  };
  // std::unique drops only neighbours, so this needs the sort above with the same case rule; the
  // sort being stable, the entry reported first stays.
  drives.erase(std::unique(drives.begin(), drives.end(), same), drives.end());
  return drives;
}

QList<DriveEntry> ListDrives() {
  QList<DriveEntry> drives;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid()) continue;
    const QString root = WithTrailingSeparator(QDir::toNativeSeparators(volume.rootPath()));
    drives.append(DriveEntry{root, DriveText(root, volume.name())});
  }
  const QString systemRoot =
      WithTrailingSeparator(QDir::toNativeSeparators(QStorageInfo::root().rootPath()));
  // Without a valid volume the list still offers the system root, unnamed.
  if (drives.isEmpty()) drives.append(DriveEntry{systemRoot, DriveText(systemRoot, QString())});
  return OrderDrives(std::move(drives), systemRoot);
}

int DriveIndexForFolder(const QList<DriveEntry>& drives, const QString& folder) {
  const QString path = WithTrailingSeparator(QDir::toNativeSeparators(folder));
  int best = -1;
  qsizetype bestLength = -1;
  for (int i = 0; i < drives.size(); ++i) {
    const QString root = WithTrailingSeparator(drives[i].Root);
    // The folder /mnt/data/x/ starts with both / (length 1) and /mnt/data/ (length 10), and the
    // longer wins in whatever order they come; /mnt/database/ does not match /mnt/data/.
    if (path.startsWith(root, PathCase()) && root.size() > bestLength) {
      best = i;
      bestLength = root.size();
    }
  }
  return best;
}

bool DriveReady(const DriveEntry& drive) {
  const QStorageInfo volume(drive.Root);
  return QFileInfo(drive.Root).isDir() && volume.isValid() && volume.isReady();
}

}  // namespace norvik
