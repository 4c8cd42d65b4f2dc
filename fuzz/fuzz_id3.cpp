// Fuzz target of the tag readers: tag detection, the ID3v1 trailer, the ID3v2 reader (also
// on input without the "ID3" magic, since the reader does not look for it), the record
// assembly, and the frame-body building blocks on the raw input.
//
// Properties: no reader fails on a file that can be read; texts are no longer than the
// input (or an inflated frame) allows; one shared open reads like separate opens; every
// string read from a frame body moves the cursor forward.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "db/recordassembly.h"
#include "scratchfile.h"
#include "tags/id3module.h"
#include "tags/tagfile.h"
#include "tags/zlibmodule.h"

namespace {

using norvik::fuzz::Check;

void CheckTextsFit(const norvik::Id3v2Tag& t, qsizetype most) {
  for (const QString* s : {&t.ContentGroup, &t.Title, &t.Subtitle, &t.Artist, &t.Conductor,
                           &t.Remixer, &t.Album, &t.CommentDescription, &t.Comment, &t.Track,
                           &t.Genre, &t.Lyricist, &t.Composer}) {
    Check(s->size() <= most, "an ID3v2 text longer than its bytes allow");
  }
}

bool SameFields(const norvik::Id3v2Tag& a, const norvik::Id3v2Tag& b) {
  return a.Title == b.Title && a.Artist == b.Artist && a.Album == b.Album &&
         a.Year == b.Year && a.CommentDescription == b.CommentDescription &&
         a.Comment == b.Comment && a.Track == b.Track && a.Genre == b.Genre &&
         a.Lyricist == b.Lyricist && a.Composer == b.Composer && a.TagSize == b.TagSize;
}

// Every string of body in one encoding, front to back.
void WalkFrameText(QByteArrayView body, int encoding) {
  std::int64_t cursor = 0;
  while (cursor < body.size()) {
    const std::int64_t before = cursor;
    const norvik::TagResult<QString> text = norvik::ReadFrameText(body, cursor, encoding);
    if (!text.Ok()) return;
    Check(text.Value.size() <= body.size(), "a frame text longer than its body");
    if (cursor == before) {
      Check(encoding > 3, "a known encoding consumed nothing");
      return;
    }
    Check(cursor > before, "the frame-text cursor moved back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static norvik::fuzz::ScratchFile scratch("id3");
  scratch.Write(data, size);
  const QString& path = scratch.Path();
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  // A compressed frame may inflate to kMaxInflatedFrameSize bytes from a few input bytes.
  const qsizetype most =
      std::max<qsizetype>(bytes.size(), norvik::kMaxInflatedFrameSize) + 1;

  // As the record assembly reads a file: one open for every reader.
  norvik::TagFile file;
  Check(file.Open(path), "cannot open the scratch file");
  const norvik::TagResult<std::uint8_t> kinds = norvik::DetectTags(file);
  Check(kinds.Ok(), "DetectTags failed");
  if (kinds.Value & norvik::kTagKindId3v1) {
    const norvik::TagResult<norvik::Id3v1Tag> v1 = norvik::ReadId3v1(file);
    Check(v1.Ok(), "ReadId3v1 failed");
    Check(v1.Value.Title.size() <= 30 && v1.Value.Artist.size() <= 30 &&
              v1.Value.Album.size() <= 30 && v1.Value.Comment.size() <= 30,
          "an ID3v1 text longer than its field");
  }
  const norvik::TagResult<norvik::Id3v2Tag> shared = norvik::ReadId3v2(file);
  Check(shared.Ok(), "ReadId3v2 failed on a readable file");
  CheckTextsFit(shared.Value, most);
  file.Close();

  // Each reader opening the file itself gives the same.
  const norvik::TagResult<norvik::Id3v2Tag> alone = norvik::ReadId3v2(path);
  Check(alone.Ok() && SameFields(shared.Value, alone.Value),
        "a shared open reads differently from a separate one");

  const norvik::TrackRecord record = norvik::MakeTrackRecord(norvik::FileEntry{path, {}});
  Check(record.TagKinds == kinds.Value, "the record's tag kinds differ from DetectTags");

  // The building blocks on the input itself, as a frame body.
  for (int encoding = 0; encoding <= 4; ++encoding) WalkFrameText(bytes, encoding);
  std::int64_t cursor = 0;
  norvik::ReadFrameText(bytes, cursor, norvik::kEncodingFromBody);
  norvik::ParseYearNumber(QString::fromLatin1(bytes.first(std::min<qsizetype>(bytes.size(), 64))));
  if (size >= 3) {
    const std::int64_t stated = (std::int64_t{data[0]} << 16) | (data[1] << 8) | data[2];
    QByteArray body(bytes.sliced(3).toByteArray());
    const std::optional<std::int64_t> length = norvik::InflateFrame(body, stated);
    if (length) {
      Check(*length == body.size() &&
                *length <= std::min(stated, norvik::kMaxInflatedFrameSize + 1),
            "InflateFrame gave more than it may");
    }
  }
  return 0;
}
