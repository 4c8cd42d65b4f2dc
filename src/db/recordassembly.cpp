// One file's tags become one TrackRecord. The file is opened once; the tag detection, the
// ID3v1 trailer and the ID3v2 tag are read through that one TagFile.
#include "db/recordassembly.h"

#include "db/dbfile.h"
#include "tags/id3module.h"
#include "tags/tagfile.h"

namespace norvik {
namespace {

// What is put between the artist and the lyricist or composer taken from an ID3v2 tag.
const QString kLyricistSeparator = QStringLiteral("/作詞: ");
const QString kComposerSeparator = QStringLiteral("/作曲:");

bool IsTrimmedSpace(QChar c) { return c == u' ' || c == u'\u3000'; }

// Without leading and trailing spaces, half-width and full-width (ideographic).
QString Trimmed(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsTrimmedSpace(text.at(begin))) ++begin;
  while (end > begin && IsTrimmedSpace(text.at(end - 1))) --end;
  if (begin == 0 && end == text.size()) return text;
  return text.sliced(begin, end - begin);
}

// A CR becomes one space, and a LF right behind it goes with it; a LF alone stays.
void PutOnOneLine(QString& text) {
  if (!text.contains(u'\r')) return;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != u'\r') {
      out.append(c);
      continue;
    }
    out.append(u' ');
    if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
  }
  text = std::move(out);
}

// What a record is made for: the whole record, or its database line only, which holds
// neither the track number nor the year (their texts are not made then).
enum class Use { Record, Line };

void TakeId3v1(TrackRecord& record, const Id3v1Tag& tag, Use use) {
  record.Title = Trimmed(tag.Title);
  record.Artist = Trimmed(tag.Artist);
  record.Album = Trimmed(tag.Album);
  if (use == Use::Record) {
    record.Track = QString::number(tag.Track);
    record.Year = QString::number(tag.Year);
  }
  record.Comment = Trimmed(tag.Comment);
}

void TakeId3v2(TrackRecord& record, const Id3v2Tag& tag, Use use) {
  if (QString title = Trimmed(tag.Title); !title.isEmpty()) record.Title = std::move(title);
  if (QString artist = Trimmed(tag.Artist); !artist.isEmpty()) record.Artist = std::move(artist);
  if (const QString lyricist = Trimmed(tag.Lyricist); !lyricist.isEmpty()) {
    record.Artist += kLyricistSeparator + lyricist;
  }
  if (const QString composer = Trimmed(tag.Composer); !composer.isEmpty()) {
    record.Artist += kComposerSeparator + composer;
  }
  if (QString album = Trimmed(tag.Album); !album.isEmpty()) record.Album = std::move(album);
  if (use == Use::Record) {
    if (QString track = Trimmed(tag.Track); !track.isEmpty() && track != u"/") {
      record.Track = std::move(track);
    }
    record.Year = QString::number(tag.Year);
  }
  if (QString description = Trimmed(tag.CommentDescription); !description.isEmpty()) {
    record.Comment = std::move(description);
  }
  // Appended to an empty comment, the tag's text is shared rather than copied.
  if (record.Comment.isEmpty()) record.Comment = tag.Comment;
  else record.Comment += tag.Comment;
  PutOnOneLine(record.Comment);
}

TrackRecord Assemble(const FileEntry& entry, FolderHandle* folder, bool* complete,
                     OpenedFileFacts* opened, Use use) {
  bool ignored = true;
  bool& whole = complete != nullptr ? *complete : ignored;
  whole = true;
  TrackRecord record;
  TagFile file;
  // A file that cannot be opened or read (gone since the walk, refused, shrunk under the
  // reader) gets a record with no tag fields that says so.
  TrackRecord unreadable;
  unreadable.Unreadable = true;
  if (!file.Open(entry.Path, folder)) {
    whole = false;
    return unreadable;
  }
  if (opened != nullptr) *opened = file.Facts();
  const TagResult<std::uint8_t> kinds = DetectTags(file);
  if (!kinds.Ok()) {
    whole = false;
    return unreadable;
  }
  if (kinds.Value & kTagKindId3v1) {
    const TagResult<Id3v1Tag> v1 = ReadId3v1(file);
    if (!v1.Ok()) {
      whole = false;
      return unreadable;
    }
    TakeId3v1(record, v1.Value, use);
  }
  record.TagKinds = kinds.Value;
  if (kinds.Value & kTagKindId3v2) {
    // A tag that cannot be read leaves the fields as the ID3v1 trailer gave them (or empty),
    // so nothing of a failed read is applied; a read the system refused may not fail again.
    const TagResult<Id3v2Tag> v2 = ReadId3v2(file);
    if (v2.Ok()) TakeId3v2(record, v2.Value, use);
    else if (v2.Error == TagError::ReadFailed) whole = false;
  }
  return record;
}

}  // namespace

TrackRecord MakeTrackRecord(const FileEntry& entry, FolderHandle* folder, bool* complete,
                            OpenedFileFacts* opened) {
  return Assemble(entry, folder, complete, opened, Use::Record);
}

QByteArray MakeDbLine(const FileEntry& entry, FolderHandle* folder, bool* complete,
                      OpenedFileFacts* opened) {
  if (entry.Path.isEmpty()) return QByteArray();
  TrackRecord record = Assemble(entry, folder, complete, opened, Use::Line);
  if (record.Unreadable) return QByteArray();
  record.Path = entry.Path;
  return DbLineBytes(record);
}

}  // namespace norvik
