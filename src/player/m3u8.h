// Playlist files: the M3U8 writer (UTF-8, #EXTM3U, one #EXTINF line and one absolute path
// per track, written crash-safe through QSaveFile) and the reader of .m3u8 (UTF-8) and .m3u
// (UTF-8 when it is valid UTF-8, else the program's code page) files: comments skipped, a
// byte order mark, CR LF and LF taken, relative entries resolved against the playlist's
// folder, file:// URLs taken as their local files. Used by the playlist pane's save and open,
// the hand-over of long lists to a command-line player, norvik-cli search --m3u8 and send.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace norvik {

struct PlaylistFileEntry {
  QString path;   // the full path, as it is written
  QString title;  // the #EXTINF title ("Artist - Title"); empty: the file's name
};

// "Artist - Title", or whichever of the two is set, or empty.
QString PlaylistEntryTitle(const QString& artist, const QString& title);

// The whole text of an M3U8 file with these entries, in order: the header line, then each
// entry's two lines.
QByteArray M3u8Text(const QList<PlaylistFileEntry>& entries);
inline constexpr char kM3u8Header[] = "#EXTM3U\n";
QByteArray M3u8Entry(const PlaylistFileEntry& entry);

struct PlaylistWriteResult {
  bool Ok = true;
  QString Error;  // why it failed (the system's text)
};
// Writes an M3U8 file; a failed write leaves a previous file at path whole. Only a regular
// file is ever replaced.
PlaylistWriteResult WriteM3u8File(const QString& path, const QList<PlaylistFileEntry>& entries);

struct PlaylistReadResult {
  bool Ok = false;
  QString Error;      // why it could not be read
  QStringList Paths;  // the entries as full paths (native separators), in order
};
// Larger playlist files are refused instead of read.
inline constexpr qint64 kMaxPlaylistFileBytes = 256LL * 1024 * 1024;

// Reads a playlist file: .m3u8 as UTF-8, anything else as .m3u.
PlaylistReadResult ReadPlaylistFile(const QString& path);
// The entries of a playlist's bytes; relative entries are resolved against folder.
QStringList PlaylistPaths(QByteArrayView bytes, bool utf8Only, const QString& folder);

// Whether the path names a playlist file by its ending (.m3u8 or .m3u, any case).
bool IsPlaylistFile(const QString& path);

}  // namespace norvik
