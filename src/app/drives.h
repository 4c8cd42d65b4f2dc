// The drives of the drive list: drive letters on Windows, mounted volumes elsewhere.
#pragma once

#include <QList>
#include <QString>

namespace norvik {

struct DriveEntry {
  QString Root;  // native path of the drive's root, ending with the separator ("C:\", "/")
  QString Text;  // what the drive list shows
  friend bool operator==(const DriveEntry&, const DriveEntry&) = default;
};

// The drive list's text for a root and its volume name: "c: [DATA]" for a drive letter
// (lower-case letter, the name in brackets when there is one), the root itself otherwise.
QString DriveText(const QString& root, const QString& name);

// Puts the file-system root (or the system drive) first, the rest by root, one entry per
// root. Used on the mounted volumes the system reports.
QList<DriveEntry> OrderDrives(QList<DriveEntry> drives, const QString& systemRoot);

// The drives of this system, ordered by OrderDrives.
QList<DriveEntry> ListDrives();

// The drive holding folder: the entry whose root is the longest prefix of it (compared by
// whole path components; case-insensitive on Windows). -1 when none holds it.
int DriveIndexForFolder(const QList<DriveEntry>& drives, const QString& folder);

// Whether a drive of the drive list can be read now (a drive without its medium cannot).
bool DriveReady(const DriveEntry& drive);

}  // namespace norvik
