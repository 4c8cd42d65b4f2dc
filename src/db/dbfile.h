// mp3db.txt: one line per track, five TAB-separated fields (Title, Artist, Album, Comment,
// Path), CR LF line ends, in the program's code page. A TAB, a CR, a LF or a CR LF pair
// inside a field is written as one space, so every line written has exactly five fields
// and reads back as written. Files written before that hold a TAB inside a field as a
// backslash followed by the TAB; the reader still takes those (SplitDbFields). The reader
// also takes a LF or a CR alone as a line end and skips a UTF-8 byte-order mark.
//
// Opening, truncating and closing the file belong to the callers.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <array>
#include <cstdint>

#include "common/userprompt.h"
#include "db/trackrecord.h"

namespace norvik {

inline constexpr int kDbFieldCount = 5;
enum DbField { kDbTitle = 0, kDbArtist = 1, kDbAlbum = 2, kDbComment = 3, kDbPath = 4 };
using DbFields = std::array<QString, kDbFieldCount>;
using DbFieldsUtf8 = std::array<QByteArray, kDbFieldCount>;

// text with every CR LF pair, lone CR and lone LF replaced by one space: for line-based files
// that have no escape for line breaks.
QString ReplaceLineBreaks(const QString& text);

// Precedes every TAB of field with a backslash; field is rewritten to the result, which is
// also returned. The form in which older files hold a TAB inside a field (the writer no
// longer makes it): for output that gives rows as such a file holds them.
QString CleanField(QString& field);

// The line WriteDbBatch writes for record (without the CR LF): in every field a CR LF pair,
// a lone CR, a lone LF and a TAB each become one space, and the fields are joined by TAB.
// Empty when the record's Path is empty.
QString FormatDbLine(const TrackRecord& record);

// The number shown with device.errorString() after a failed operation: systemError (errno
// read right after the failure) when its system text is that error string, else the
// device's QFileDevice::FileError code, else QFileDevice::WriteError.
int IoErrorNumber(const QIODevice& device, int systemError);
// The text of the write-error box: "<IoErrorNumber> <the device's error text>".
QString WriteErrorText(const QIODevice& device, int systemError);

// Writes one line (CR LF ended, program's code page) per slot whose Path is not empty, in
// slot order, and flushes a file device so that a full disk is seen at this batch. On a
// write error shows "<number> <description>" (OK button) and returns false; lines written
// before the error stay (the text is WriteErrorText's).
bool WriteDbBatch(const TrackBatch& batch, QIODevice& out, UserPrompt& prompt);

// The last field of the line DbLineBytes makes for a file at path, as it is written (in the
// program's code page, without the TAB before it and the CR LF after it).
QByteArray DbPathFieldBytes(const QString& path);

// The bytes WriteDbBatch writes for record: FormatDbLine in the program's code page,
// followed by CR LF; empty when the record's Path is empty.
QByteArray DbLineBytes(const TrackRecord& record);

// Changes whenever the line the build makes for a file could change: the tag readers, the
// record assembly or the line writer. An update index written under another value is not
// used, so the next build reads every file again.
inline constexpr std::uint32_t kLineMakerVersion = 1;

// Writes count lines made by DbLineBytes (empty ones are skipped) as WriteDbBatch does,
// with the same flush and error box. Without flush, a file device's buffer goes out when it
// is full, and a full disk is seen at the batch that fills it (or at a later flush).
bool WriteDbLines(const QByteArray* lines, int count, QIODevice& out, UserPrompt& prompt,
                  bool flush = true);

// The longest database line that is read; a longer one is malformed and skipped.
inline constexpr qsizetype kMaxDbLineBytes = qsizetype(4) << 20;

// Reads mp3db.txt line by line. A line ends at CR LF, at a CR alone or at a LF alone (a file
// edited with a tool that writes LF line ends); the terminator is not part of the line.
// A UTF-8 byte-order mark at the very start of the input is skipped. A line longer than the
// limit is skipped while it is read, without being held. Buffered: one read call per large
// block; or over bytes already in memory, which the lines then point into.
class DbLineReader {
 public:
  // startOffset: where in the file the device is positioned (a reader that starts inside
  // the file looks for no byte-order mark); positions below count from the file's start.
  explicit DbLineReader(QIODevice& in, qint64 startOffset = 0,
                        qsizetype maxLine = kMaxDbLineBytes);
  explicit DbLineReader(QByteArrayView bytes, qint64 startOffset = 0,
                        qsizetype maxLine = kMaxDbLineBytes);
  // The next line's raw bytes (program's code page, no terminator); false at the end.
  bool NextLine(QByteArray& line);
  // The same without a copy: line stays valid until the next call on this reader.
  bool NextLineView(QByteArrayView& line);
  // Where the line last returned begins (the first line at 0, a byte-order mark before it
  // included), and where the reader stands now (behind that
  // line's terminator, or behind its first half when a CR ends the input read so far).
  qint64 LineStart() const { return lineStart_; }
  qint64 Position() const { return origin_ + pos_; }
  // Whether the input began with a UTF-8 byte-order mark (known once a line was returned).
  bool BeganWithByteOrderMark() const { return beganWithMark_; }
  // Lines skipped for their length so far.
  qint64 SkippedLongLines() const { return skippedLong_; }
  // The most bytes the reader has held at once (reading from a device).
  qsizetype PeakBufferedBytes() const { return peakBuffered_; }

 private:
  bool Fill();
  QIODevice* in_ = nullptr;
  QByteArray buffer_;
  const char* data_ = nullptr;  // buffer_'s bytes, or the bytes given
  qsizetype size_ = 0;
  qsizetype pos_ = 0;
  qint64 origin_ = 0;  // file position of data_[0]
  qint64 lineStart_ = 0;
  qint64 skippedLong_ = 0;
  qsizetype peakBuffered_ = 0;
  qsizetype maxLine_ = kMaxDbLineBytes;
  bool eof_ = false;
  bool pendingCr_ = false;
  bool bomChecked_ = false;
  bool bomSkipped_ = false;  // until the first line has been returned
  bool beganWithMark_ = false;
};

// The first position at or after p in [data, end) that holds a CR or a LF; end when none.
const char* FindLineBreak(const char* p, const char* end);

// Splits one line (UTF-8 bytes, as FileTextToUtf8 gives them) into its five fields: at
// every TAB; when that gives more than five pieces, pieces are joined at backslash-TAB
// boundaries from the left (each escaping backslash dropped, the TAB kept) until five
// remain. Returns false for a malformed line (not five fields after that); out is then
// left as it was.
bool SplitDbFields(QByteArrayView utf8Line, DbFieldsUtf8& out);

// The five UTF-8 fields as text.
DbFields DbFieldsFromUtf8(const DbFieldsUtf8& fields);

enum class DbReadResult { Ok, Malformed, End };

// Reads the next line into fields, splitting it by SplitDbFields' rule after decoding it
// from the program's code page. Malformed: the line was read but does not hold five
// fields; fields is left as it was and the caller skips the line and goes on. End: no line
// left.
DbReadResult ReadDbLine(DbLineReader& reader, DbFields& fields);

}  // namespace norvik
