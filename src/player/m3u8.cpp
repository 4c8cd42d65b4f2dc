// Playlist files: see m3u8.h.
#include "player/m3u8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "common/codepage.h"

namespace norvik {
namespace {

// One line of the file holds no line break.
QString OneLine(QString text) {
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

PlaylistWriteResult Failed(const QString& error) { return {false, error}; }

}  // namespace

QString PlaylistEntryTitle(const QString& artist, const QString& title) {
  if (artist.isEmpty()) return title;
  if (title.isEmpty()) return artist;
  return artist + QStringLiteral(" - ") + title;
}

QByteArray M3u8Entry(const PlaylistFileEntry& e) {
  const QString title = e.title.isEmpty() ? QFileInfo(e.path).completeBaseName() : e.title;
  return "#EXTINF:-1," + OneLine(title).toUtf8() + '\n' + OneLine(e.path).toUtf8() + '\n';
}

QByteArray M3u8Text(const QList<PlaylistFileEntry>& entries) {
  QByteArray text(kM3u8Header);
  for (const PlaylistFileEntry& e : entries) text += M3u8Entry(e);
  return text;
}

PlaylistWriteResult WriteM3u8File(const QString& path, const QList<PlaylistFileEntry>& entries) {
  // QSaveFile renames its temporary file over the target: a device or a FIFO would become a
  // plain file, so only a regular file is replaced.
  const QFileInfo target(path);
  if (target.exists() && !target.isFile()) return Failed(QStringLiteral("not a regular file"));
  const QByteArray bytes = M3u8Text(entries);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return Failed(file.errorString());
  if (file.write(bytes) != bytes.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return Failed(error);
  }
  if (!file.commit()) return Failed(file.errorString());
  return {};
}

QStringList PlaylistPaths(QByteArrayView bytes, bool utf8Only, const QString& folder) {
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    bytes = bytes.sliced(3);
    utf8Only = true;  // a byte order mark says UTF-8
  }
  const bool utf8 = utf8Only || IsValidUtf8(bytes);
  const QDir base(folder);
  QStringList paths;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = bytes.size();
    QByteArrayView line = bytes.sliced(start, end - start);
    start = end + 1;
    if (line.endsWith('\r')) line.chop(1);
    if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
    QString entry = utf8 ? QString::fromUtf8(line) : FromFileText(line);
    if (entry.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
      entry = QUrl(entry, QUrl::TolerantMode).toLocalFile();
      if (entry.isEmpty()) continue;
    } else if (entry.contains(QLatin1String("://"))) {
      continue;  // a stream, not a file
    }
    const QString full = QDir::isAbsolutePath(entry) ? entry : base.absoluteFilePath(entry);
    paths.append(QDir::toNativeSeparators(QDir::cleanPath(full)));
  }
  return paths;
}

PlaylistReadResult ReadPlaylistFile(const QString& path) {
  PlaylistReadResult result;
  const QFileInfo info(path);
  // Only a regular file is read: a FIFO would block, a folder cannot be read.
  if (!info.isFile()) {
    result.Error = QStringLiteral("not a regular file");
    return result;
  }
  if (info.size() > kMaxPlaylistFileBytes) {
    result.Error = QStringLiteral("too large");
    return result;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.Error = file.errorString();
    return result;
  }
  // Read up to one byte past the limit: a file that grew meanwhile is refused too.
  const QByteArray bytes = file.read(kMaxPlaylistFileBytes + 1);
  if (file.error() != QFileDevice::NoError) {
    result.Error = file.errorString();
    return result;
  }
  if (bytes.size() > kMaxPlaylistFileBytes) {
    result.Error = QStringLiteral("too large");
    return result;
  }
  const bool m3u8 = info.suffix().compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0;
  result.Paths = PlaylistPaths(bytes, m3u8, info.absolutePath());
  result.Ok = true;
  return result;
}

bool IsPlaylistFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix();
  return suffix.compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0 ||
         suffix.compare(QLatin1String("m3u"), Qt::CaseInsensitive) == 0;
}

}  // namespace norvik
