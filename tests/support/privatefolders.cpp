// The private folders of a real player in the tests: see privatefolders.h.
#include "support/privatefolders.h"

#include <QDir>
#include <QFile>

namespace norvik::testing {

void UsePrivateFolders(const QString& root, const QStringList& moreFolders) {
  for (const char* f : {"home", "config", "data", "cache", "run"}) QDir(root).mkpath(QLatin1String(f));
  for (const QString& f : moreFolders) QDir(root).mkpath(f);
  QFile(root + QStringLiteral("/run"))
      .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/run")));
}

}  // namespace norvik::testing
