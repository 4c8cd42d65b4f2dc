// One file's tags become one TrackRecord. The file is opened once; the tag detection, the
// ID3v1 trailer and the ID3v2 tag are read through that one TagFile.
#include "db/recordassembly.h"

#include <algorithm>
#include <optional>

#include "db/dbfile.h"
#include "tags/id3module.h"
#include "tags/tagfile.h"

namespace norvik {
namespace {

// What is put between the artist and the lyricist or composer taken from an ID3v2 tag.
const QString kLyricistSeparator = QStringLiteral("/作詞: ");
const QString kComposerSeparator = QStringLiteral("/作曲:");

bool IsTrimmedSpace(QChar c) { return c == u' ' || c == u'\u3000'; }

// Whether text holds more than spaces: what Trimmed leaves is not empty.
bool HasText(const QString& text) {
  return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !IsTrimmedSpace(c); });
}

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

// The ID3v2 texts a record takes: the whole record's, or its line's.
std::uint32_t Id3v2Fields(Use use) {
  const std::uint32_t line =
      kTagTitle | kTagArtist | kTagAlbum | kTagComment | kTagLyricist | kTagComposer;
  return use == Use::Line ? line : line | kTagTrack | kTagYear;
}

// The ID3v1 texts a record takes beside what the ID3v2 tag gave (null: none): all of them
// for the whole record; for a line, those that TakeId3v2 does not replace (a value of the
// ID3v2 tag that holds more than spaces replaces its ID3v1 one, the comment description
// the ID3v1 comment).
std::uint32_t Id3v1Fields(Use use, const Id3v2Tag* v2) {
  if (use == Use::Record) return kAllTagFields;
  std::uint32_t fields = kTagTitle | kTagArtist | kTagAlbum | kTagComment;
  if (v2 == nullptr) return fields;
  if (HasText(v2->Title)) fields &= ~kTagTitle;
  if (HasText(v2->Artist)) fields &= ~kTagArtist;
  if (HasText(v2->Album)) fields &= ~kTagAlbum;
  if (HasText(v2->CommentDescription)) fields &= ~kTagComment;
  return fields;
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
  // The ID3v2 tag is read first, so that the trailer's texts it replaces need not be
  // decoded; the trailer's bytes came with the detection (the window keeps the file's last
  // bytes), so the order changes no read.
  std::optional<TagResult<Id3v2Tag>> v2;
  if (kinds.Value & kTagKindId3v2) v2 = ReadId3v2(file, Id3v2Fields(use));
  const Id3v2Tag* applied = v2 && v2->Ok() ? &v2->Value : nullptr;
  if (kinds.Value & kTagKindId3v1) {
    const TagResult<Id3v1Tag> v1 = ReadId3v1(file, Id3v1Fields(use, applied));
    if (!v1.Ok()) {
      whole = false;
      return unreadable;
    }
    TakeId3v1(record, v1.Value, use);
  }
  record.TagKinds = kinds.Value;
  if (v2) {
    // A tag that cannot be read leaves the fields as the ID3v1 trailer gave them (or empty),
    // so nothing of a failed read is applied; a read the system refused may not fail again.
    if (applied != nullptr) TakeId3v2(record, *applied, use);
    else if (v2->Error == TagError::ReadFailed) whole = false;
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
