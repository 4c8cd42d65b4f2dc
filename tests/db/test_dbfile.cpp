// mp3db.txt: field escaping, line breaks in fields, the batch writer and its write errors,
// the line reader's terminators and block boundaries, field splitting, JoinPath.
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "common/codepage.h"
#include "common/pathstyle.h"
#include "common/programfolder.h"
#include "db/dbfile.h"
#include "db/filecontrol.h"
#include "support/filesizelimit.h"
#include "support/scriptedprompt.h"

// Readable failure output for texts.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace norvik {
namespace {

using testing::ScriptedPrompt;

TrackRecord Record(const QString& title, const QString& artist, const QString& album,
                   const QString& comment, const QString& path) {
  TrackRecord r;
  r.Title = title;
  r.Artist = artist;
  r.Album = album;
  r.Comment = comment;
  r.Path = path;
  return r;
}

QByteArray WriteBatch(const TrackBatch& batch) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ScriptedPrompt prompt;
  EXPECT_TRUE(WriteDbBatch(batch, buffer, prompt));
  EXPECT_TRUE(prompt.messages.empty());
  return bytes;
}

struct ReadOutcome {
  std::vector<DbReadResult> results;  // one per line, End not included
  std::vector<DbFields> fields;       // the fields of each Ok line
};

ReadOutcome ReadAll(QIODevice& in) {
  ReadOutcome out;
  DbLineReader reader(in);
  DbFields fields;
  for (;;) {
    const DbReadResult r = ReadDbLine(reader, fields);
    if (r == DbReadResult::End) break;
    out.results.push_back(r);
    if (r == DbReadResult::Ok) out.fields.push_back(fields);
  }
  return out;
}

ReadOutcome ReadAll(const QByteArray& bytes) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return ReadAll(buffer);
}

DbFields Fields(const TrackRecord& r) { return {r.Title, r.Artist, r.Album, r.Comment, r.Path}; }

// Hands out at most `step` bytes per read, so that lines, CR LF pairs and the reader's
// blocks meet at every possible position.
class TrickleDevice final : public QIODevice {
 public:
  TrickleDevice(QByteArray data, qint64 step) : data_(std::move(data)), step_(step) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* out, qint64 max) override {
    const qint64 n = std::min({max, step_, qint64(data_.size()) - at_});
    if (n <= 0) return -1;
    std::memcpy(out, data_.constData() + at_, static_cast<size_t>(n));
    at_ += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray data_;
  qint64 step_;
  qint64 at_ = 0;
};

// Accepts `okWrites` writes, then fails every write like a full disk.
class FailingDevice final : public QIODevice {
 public:
  explicit FailingDevice(int okWrites) : okWrites_(okWrites) { open(QIODevice::WriteOnly); }
  QByteArray written;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (okWrites_-- <= 0) {
      setErrorString(QStringLiteral("Disk full"));
      return -1;
    }
    written.append(data, size);
    return size;
  }

 private:
  int okWrites_;
};

TEST(CleanField, PrecedesEveryTabWithABackslash) {
  struct Case { QString in, out; };
  const Case cases[] = {
      {QString(), QString()},
      {QStringLiteral("plain \\ text"), QStringLiteral("plain \\ text")},
      {QStringLiteral("a\tb"), QStringLiteral("a\\\tb")},
      {QStringLiteral("\t\t"), QStringLiteral("\\\t\\\t")},
      {QStringLiteral("a\\\tb"), QStringLiteral("a\\\\\tb")},  // the backslash is not doubled
      {QStringLiteral("end\\"), QStringLiteral("end\\")},
  };
  for (const Case& c : cases) {
    QString field = c.in;
    EXPECT_EQ(CleanField(field), c.out) << c.in.toStdString();
    EXPECT_EQ(field, c.out) << "the argument is rewritten too";
  }
}

TEST(FormatDbLine, LineBreaksAndTabsInAnyFieldBecomeOneSpace) {
  struct Case { QString in, replaced; };
  const Case cases[] = {
      {QStringLiteral("a\r\nb"), QStringLiteral("a b")},
      {QStringLiteral("a\rb"), QStringLiteral("a b")},
      {QStringLiteral("a\nb"), QStringLiteral("a b")},
      {QStringLiteral("\r\n\r\n"), QStringLiteral("  ")},
      {QStringLiteral("\n\r"), QStringLiteral("  ")},   // LF, then a lone CR
      {QStringLiteral("\r\r\n"), QStringLiteral("  ")},  // a lone CR, then a pair
      {QStringLiteral("x\r\n\ty"), QStringLiteral("x  y")},
      {QStringLiteral("\t\r\t"), QStringLiteral("   ")},
  };
  for (const Case& c : cases) {
    for (int field = 0; field < kDbFieldCount; ++field) {
      TrackRecord r = Record(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("L"),
                             QStringLiteral("C"), QStringLiteral("/p.mp3"));
      QString* targets[] = {&r.Title, &r.Artist, &r.Album, &r.Comment, &r.Path};
      *targets[field] = c.in;
      const QString line = FormatDbLine(r);
      EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n')) << field;
      EXPECT_EQ(line.count(u'\t'), kDbFieldCount - 1) << field;
      DbFieldsUtf8 split;
      ASSERT_TRUE(SplitDbFields(line.toUtf8(), split)) << field;
      EXPECT_EQ(QString::fromUtf8(split[field]), c.replaced) << "field " << field;
    }
  }
}

TEST(FormatDbLine, FieldOrderAndEmptyPath) {
  EXPECT_EQ(FormatDbLine(Record(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("L"),
                                QStringLiteral("C"), QStringLiteral("/m/x.mp3"))),
            QStringLiteral("T\tA\tL\tC\t/m/x.mp3"));
  EXPECT_TRUE(FormatDbLine(Record(QStringLiteral("T"), QStringLiteral("A"), QString(),
                                  QString(), QString()))
                  .isEmpty());
}

// The bytes of a line are FormatDbLine's text in the program's code page, then CR LF,
// whatever the fields hold; nothing for a record without a path.
TEST(DbLineBytes, TheFormattedLineInTheProgramsCodePage) {
  const QString lone = QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("\r\nb");
  const QString pair = QStringLiteral("♪") + QChar(0xD83C) + QChar(0xDFB5) + QStringLiteral("\t");
  const TrackRecord records[] = {
      Record(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("C"),
             QStringLiteral("/m/x.mp3")),
      Record(QString(), QString(), QString(), QString(), QStringLiteral("/p")),
      Record(QStringLiteral("曲\rタイトル"), lone, pair, QStringLiteral("\n\r"),
             QStringLiteral("/音楽/\t名前.mp3")),
      Record(QString(2000, u'x'), QStringLiteral("  "), QStringLiteral("ｶﾞ～"),
             QString(3, QChar(0xD800)), QStringLiteral("/long")),
  };
  for (const TrackRecord& r : records) {
    EXPECT_EQ(DbLineBytes(r), ToFileText(FormatDbLine(r)) + "\r\n") << r.Path.toStdString();
  }
  EXPECT_TRUE(DbLineBytes(Record(QStringLiteral("T"), QStringLiteral("A"), QString(), QString(),
                                 QString()))
                  .isEmpty());
}

TEST(WriteDbBatch, ExactBytesInTheProgramsCodePage) {
  TrackBatch batch;
  batch[0] = Record(QStringLiteral("夜明け\tまで"), QString(), QStringLiteral("Album"),
                    QStringLiteral("c"), QStringLiteral("/m/a.mp3"));
  const QByteArray expected =
      ToFileText(QStringLiteral("夜明け まで\t\tAlbum\tc\t/m/a.mp3")) + "\r\n";
  EXPECT_EQ(WriteBatch(batch), expected);
}

TEST(WriteDbBatch, EmptySlotsWriteNothing) {
  struct Case { std::vector<int> filled; };
  const Case cases[] = {{{0, 1, 2}}, {{0, 4, 9}}, {{}}, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  for (const Case& c : cases) {
    TrackBatch batch;
    // An empty Path marks an empty slot even when other fields hold text.
    for (TrackRecord& r : batch) r.Title = QStringLiteral("leftover");
    for (int slot : c.filled)
      batch[slot] = Record(QString::number(slot), QString(), QString(), QString(),
                           QStringLiteral("/m/%1.mp3").arg(slot));
    const ReadOutcome read = ReadAll(WriteBatch(batch));
    ASSERT_EQ(read.fields.size(), c.filled.size());
    for (size_t i = 0; i < c.filled.size(); ++i)
      EXPECT_EQ(read.fields[i][kDbTitle], QString::number(c.filled[i]));
  }
}

TEST(DbRoundTrip, EveryWrittenLineHasFiveFieldsAndReadsBackAsWritten) {
  // A TAB inside a field is stored as a space, so a field ending in a backslash can never
  // be taken for an escaped TAB, wherever else in the line a TAB stood.
  const QString bs = QStringLiteral("\\");
  struct Case { TrackRecord written; DbFields read; };
  const Case cases[] = {
      {Record(QStringLiteral("a\tb"), QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("/p1")),
       {QStringLiteral("a b"), QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("/p1")}},
      {Record(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("x\\\ty"), QStringLiteral("/p2")),
       {QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("x\\ y"), QStringLiteral("/p2")}},
      // A field ending in a backslash keeps it and does not swallow the next field.
      {Record(QStringLiteral("C:") + bs, QStringLiteral("Artist"), QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("/p3")),
       {QStringLiteral("C:") + bs, QStringLiteral("Artist"), QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("/p3")}},
      {Record(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("ends") + bs, QStringLiteral("/p4")),
       {QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("ends") + bs, QStringLiteral("/p4")}},
      // The fault this rule mends: "Dir\" before an artist holding a TAB shifted the row.
      {Record(QStringLiteral("Dir") + bs, QStringLiteral("Art\tist"), QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("/p5")),
       {QStringLiteral("Dir") + bs, QStringLiteral("Art ist"), QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("/p5")}},
      {Record(QStringLiteral("T"), QStringLiteral("A") + bs, QStringLiteral("L") + bs, QStringLiteral("C\t") + bs, QStringLiteral("/p6")),
       {QStringLiteral("T"), QStringLiteral("A") + bs, QStringLiteral("L") + bs, QStringLiteral("C ") + bs, QStringLiteral("/p6")}},
      {Record(QString(), QString(), QString(), QString(), QStringLiteral("/p7")),
       {QString(), QString(), QString(), QString(), QStringLiteral("/p7")}},
      {Record(QStringLiteral("\t"), QStringLiteral("\t\t"), QStringLiteral("\t") + bs + QStringLiteral("x"), QStringLiteral("\\\t\\"), QStringLiteral("/p8")),
       {QStringLiteral(" "), QStringLiteral("  "), QStringLiteral(" ") + bs + QStringLiteral("x"), QStringLiteral("\\ \\"), QStringLiteral("/p8")}},
      {Record(QStringLiteral("ｶﾞｯﾂ ～"), QStringLiteral("歌手"), QStringLiteral("アルバム"), QStringLiteral("コメント"), QStringLiteral("/音楽/曲.mp3")),
       {QStringLiteral("ｶﾞｯﾂ ～"), QStringLiteral("歌手"), QStringLiteral("アルバム"), QStringLiteral("コメント"), QStringLiteral("/音楽/曲.mp3")}},
      {Record(QStringLiteral("a\tb\tc"), QStringLiteral("d\te"), QStringLiteral("f"), QStringLiteral("g\th") + bs, QStringLiteral("/p10")),
       {QStringLiteral("a b c"), QStringLiteral("d e"), QStringLiteral("f"), QStringLiteral("g h") + bs, QStringLiteral("/p10")}},
  };
  static_assert(std::size(cases) == kBatchSize);
  TrackBatch batch;
  for (size_t i = 0; i < std::size(cases); ++i) batch[i] = cases[i].written;
  const QByteArray bytes = WriteBatch(batch);
  for (const QByteArray& line : bytes.split('\n')) {
    if (!line.isEmpty()) {
      EXPECT_EQ(line.count('\t'), kDbFieldCount - 1) << line.constData();
    }
  }
  const ReadOutcome read = ReadAll(bytes);
  ASSERT_EQ(read.fields.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(read.fields[i], cases[i].read) << i;
}

TEST(DbRoundTrip, LinesOfOlderFilesWithEscapedTabsReadAsBefore) {
  // Older builds wrote a TAB inside a field as a backslash and the TAB; such rows still
  // hold their TABs. Where the escape is ambiguous the leftmost one is taken, and the path
  // still belongs to the line.
  struct Case { QByteArray line; DbFields read; };
  const Case cases[] = {
      {"a\\\tb\tA\tL\tC\t/p1\r\n",
       {QStringLiteral("a\tb"), QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("/p1")}},
      {"T\tA\tL\tx\\\\\ty\t/p2\r\n",
       {QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("x\\\ty"), QStringLiteral("/p2")}},
      {"C:\\\tA\tL\tx\\\ty\t/own.mp3\r\n",
       {QStringLiteral("C:\tA"), QStringLiteral("L"), QStringLiteral("x\\"), QStringLiteral("y"), QStringLiteral("/own.mp3")}},
  };
  for (const Case& c : cases) {
    const ReadOutcome read = ReadAll(c.line);
    ASSERT_EQ(read.fields.size(), 1u) << c.line.constData();
    EXPECT_EQ(read.fields[0], c.read) << c.line.constData();
  }
}

TEST(SplitDbFields, Cases) {
  struct Case { QByteArray line; bool ok; std::array<const char*, 5> fields; };
  const Case cases[] = {
      {"t\ta\tl\tc\tp", true, {"t", "a", "l", "c", "p"}},
      {"\t\t\t\tp", true, {"", "", "", "", "p"}},
      {"t\\\ta\tl\tc\tp", true, {"t\\", "a", "l", "c", "p"}},      // five pieces: no join
      {"t\\\tx\ta\tl\tc\tp", true, {"t\tx", "a", "l", "c", "p"}},  // six: one join
      {"t\\\t\\\tx\ta\tl\tc\tp", true, {"t\t\tx", "a", "l", "c", "p"}},
      {"t\ta\tl\tc\\\\\tx\tp", true, {"t", "a", "l", "c\\\tx", "p"}},  // escaped backslash-TAB
      {"t\ta\tl\tc\tp\\\tq", true, {"t", "a", "l", "c", "p\tq"}},
      {"t\ta\\\t\tl\tc\tp", true, {"t", "a\t", "l", "c", "p"}},  // the joined field ends in TAB
      {"", false, {}},
      {"t\ta\tl\tp", false, {}},
      {"t\ta\tl\tc\tp\tq", false, {}},      // six pieces, nothing escaped
      {"t\\\ta\\\tl\tc", false, {}},        // three fields only after joining
      {"\\\t\\\t\\\t\\\t\\\t\\", true, {"\t\\", "\\", "\\", "\\", "\\"}},
      {"t\\\tx\\\ty\ta\tl\tc\tp\tq", false, {}},  // eight pieces, two escapes
  };
  for (const Case& c : cases) {
    DbFieldsUtf8 out;
    out.fill("untouched");
    EXPECT_EQ(SplitDbFields(c.line, out), c.ok) << c.line.toStdString();
    for (int f = 0; f < kDbFieldCount; ++f) {
      const QByteArray expected = c.ok ? QByteArray(c.fields[f]) : QByteArray("untouched");
      EXPECT_EQ(out[f], expected) << c.line.toStdString() << " field " << f;
    }
  }
}

TEST(DbLineReader, TerminatorsAtEveryBlockBoundary) {
  struct Case { QByteArray input; std::vector<QByteArray> lines; };
  const Case cases[] = {
      {"", {}},
      {"\r\n", {""}},
      {"a", {"a"}},
      {"a\r", {"a"}},
      {"a\r\n", {"a"}},
      {"a\rb\r\nc", {"a", "b", "c"}},
      {"a\r\r\n", {"a", ""}},
      {"\r\n\r\n", {"", ""}},
      {"\r\r", {"", ""}},
      // LF line ends, as a Linux tool writes them, and a LF alone among CR LF ones.
      {"x\ny\r\n", {"x", "y"}},
      {"\n", {""}},
      {"a\nb\n", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"ab\r\ncd\rgh\n\r\n", {"ab", "cd", "gh", ""}},
      // A UTF-8 byte-order mark is skipped at the start only; a part of one is text.
      {"\xEF\xBB\xBF" "a\r\nb", {"a", "b"}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBB\xBF\r\n", {""}},
      {"\xEF\xBB", {"\xEF\xBB"}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "a", {"\xEF\xBB\xBF" "a"}},
      {"a\r\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},
  };
  for (const Case& c : cases) {
    for (qint64 step : {1, 2, 3, 5, 1 << 22}) {
      TrickleDevice device(c.input, step);
      DbLineReader reader(device);
      std::vector<QByteArray> lines;
      QByteArray line;
      while (reader.NextLine(line)) lines.push_back(line);
      EXPECT_EQ(lines, c.lines) << c.input.toStdString() << " step " << step;
    }
    // The same over bytes in memory.
    DbLineReader reader{QByteArrayView(c.input)};
    std::vector<QByteArray> lines;
    QByteArray line;
    while (reader.NextLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.input.toStdString() << " in memory";
  }
}

TEST(DbLineReader, LineStartsAndAReaderThatStartsInsideTheFile) {
  const QByteArray input = "ab\r\ncd\ref\ngh";
  DbLineReader reader{QByteArrayView(input)};
  std::vector<qint64> starts;
  QByteArrayView line;
  while (reader.NextLineView(line)) starts.push_back(reader.LineStart());
  EXPECT_EQ(starts, (std::vector<qint64>{0, 4, 7, 10}));
  EXPECT_EQ(reader.Position(), input.size());

  // Started one byte before a position, the first line read is what lies before the first
  // line that starts at or after that position; the lines behind it are the file's.
  for (qint64 at = 1; at < input.size(); ++at) {
    QByteArray copy = input;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(buffer.seek(at - 1));
    DbLineReader inside(buffer, at - 1);
    ASSERT_TRUE(inside.NextLineView(line));
    qint64 next = -1;
    if (inside.NextLineView(line)) next = inside.LineStart();
    const auto firstAtOrAfter = std::find_if(starts.begin(), starts.end(),
                                             [at](qint64 s) { return s >= at; });
    EXPECT_EQ(next, firstAtOrAfter == starts.end() ? -1 : *firstAtOrAfter) << "at " << at;
  }
}

TEST(DbLineReader, LinesOverTheLimitAreSkippedWithoutBeingHeld) {
  constexpr qsizetype kLimit = kMaxDbLineBytes;
  for (const qsizetype length : {kLimit - 1, kLimit, kLimit + 1, 3 * kLimit + 5}) {
    for (const char* end : {"\r\n", "\n", "\r", ""}) {
      QByteArray input = "before\r\n";
      input += QByteArray(length, 'x');
      input += end;
      if (*end != '\0') input += "after";
      const bool kept = length <= kLimit;
      std::vector<QByteArray> expected = {"before"};
      if (kept) expected.push_back(QByteArray(length, 'x'));
      if (*end != '\0') expected.push_back("after");
      for (const bool inMemory : {false, true}) {
        QByteArray copy = input;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        std::unique_ptr<DbLineReader> reader =
            inMemory ? std::make_unique<DbLineReader>(QByteArrayView(input))
                     : std::make_unique<DbLineReader>(buffer);
        std::vector<QByteArray> lines;
        QByteArray line;
        qsizetype held = 0;
        while (reader->NextLine(line)) {
          lines.push_back(line);
          held = std::max(held, line.size());
        }
        EXPECT_EQ(lines, expected) << length << " " << inMemory;
        EXPECT_EQ(reader->SkippedLongLines(), kept ? 0 : 1);
        EXPECT_LE(held, kLimit);
      }
    }
  }
}

TEST(DbLineReader, ASkippedLineDoesNotGrowTheBuffer) {
  // The reader keeps reading blocks of a 40 MiB line and never holds more than the limit
  // and two blocks of it.
  QByteArray input(40 << 20, 'y');
  input += "\r\nend";
  QBuffer buffer(&input);
  buffer.open(QIODevice::ReadOnly);
  DbLineReader reader(buffer);
  QByteArray line;
  ASSERT_TRUE(reader.NextLine(line));
  EXPECT_EQ(line, QByteArray("end"));
  EXPECT_EQ(reader.SkippedLongLines(), 1);
  EXPECT_LE(reader.PeakBufferedBytes(), kMaxDbLineBytes + (qsizetype(2) << 20));
  EXPECT_GT(reader.PeakBufferedBytes(), 0);
}

TEST(DbLineReader, FindLineBreakAtEveryOffset) {
  for (int size = 0; size < 40; ++size) {
    for (int at = 0; at <= size; ++at) {
      for (const char brk : {'\r', '\n'}) {
        QByteArray bytes(size, 'z');
        if (at < size) bytes[at] = brk;
        const char* found = FindLineBreak(bytes.constData(), bytes.constData() + size);
        EXPECT_EQ(found - bytes.constData(), at) << size << " " << at;
      }
    }
  }
}

TEST(ReadDbLine, RawLinesFromTheFile) {
  // CR alone and LF alone end a record; malformed lines are reported and skipped,
  // leaving the caller's fields as they were, and reading goes on.
  const QByteArray input =
      "t1\ta\tl\tc\\\tx\tp1\r"
      "\r\n"
      "t2\ta\tl\tline\tp2\n"
      "only\tfour\tfields\there\r\n"
      "t\ta\tl\tc\tp\textra\r\n"
      "t3\t\xFF\tl\tc\tp3";  // bytes the code page cannot decode
  const ReadOutcome read = ReadAll(input);
  const std::vector<DbReadResult> expected = {DbReadResult::Ok, DbReadResult::Malformed,
                                              DbReadResult::Ok, DbReadResult::Malformed,
                                              DbReadResult::Malformed, DbReadResult::Ok};
  EXPECT_EQ(read.results, expected);
  ASSERT_EQ(read.fields.size(), 3u);
  EXPECT_EQ(read.fields[0][kDbComment], QStringLiteral("c\tx"));
  EXPECT_EQ(read.fields[0][kDbPath], QStringLiteral("p1"));
  EXPECT_EQ(read.fields[1][kDbComment], QStringLiteral("line"));
  EXPECT_EQ(read.fields[1][kDbPath], QStringLiteral("p2"));
  // One undecodable character: U+FFFD in UTF-8; Windows' own CP932 table may give 0xFF a
  // private-use character instead.
#ifdef Q_OS_WIN
  EXPECT_EQ(read.fields[2][kDbArtist].size(), 1);
#else
  EXPECT_EQ(read.fields[2][kDbArtist], QString(QChar(0xFFFD)));
#endif
  EXPECT_EQ(read.fields[2][kDbPath], QStringLiteral("p3"));

  // A byte that starts a CP932 pair (and is no UTF-8 at all) right before a TAB is one bad
  // character on both platforms; the TAB still ends the field.
  const ReadOutcome lead = ReadAll("t\x82\ta\tl\tc\tp\r\n");
  ASSERT_EQ(lead.results, std::vector<DbReadResult>{DbReadResult::Ok});
  ASSERT_EQ(lead.fields.size(), 1u);
  EXPECT_EQ(lead.fields[0][kDbTitle], QStringLiteral("t") + QChar(0xFFFD));
  EXPECT_EQ(lead.fields[0][kDbArtist], QStringLiteral("a"));
  EXPECT_EQ(lead.fields[0][kDbPath], QStringLiteral("p"));

  QByteArray copy = "bad line\r\n";
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  DbLineReader reader(buffer);
  DbFields fields;
  fields.fill(QStringLiteral("kept"));
  EXPECT_EQ(ReadDbLine(reader, fields), DbReadResult::Malformed);
  for (const QString& f : fields) EXPECT_EQ(f, QStringLiteral("kept"));
  EXPECT_EQ(ReadDbLine(reader, fields), DbReadResult::End);
}

TEST(DbRoundTrip, ManyBatchesThroughARealFile) {
  // Written by the batch writer (a TAB in a title stored as a space), and the same records
  // as an older file held them (the TAB escaped), so that escapes cross the reader's blocks.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("mp3db.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ScriptedPrompt prompt;
  std::vector<DbFields> written;
  std::vector<DbFields> stored;
  QByteArray older;
  TrackBatch batch;
  for (int i = 0; i < 40000; ++i) {
    const QString title = (i % 7 == 0) ? QStringLiteral("曲\t%1").arg(i) : QStringLiteral("曲 %1").arg(i);
    batch[i % kBatchSize] = Record(title, QStringLiteral("歌手"), QStringLiteral("盤"),
                                   QStringLiteral("c\\"), QStringLiteral("/音楽/%1.mp3").arg(i));
    written.push_back(Fields(batch[i % kBatchSize]));
    stored.push_back(written.back());
    stored.back()[kDbTitle] = QStringLiteral("曲 %1").arg(i);
    QString escaped = title;
    older += ToFileText(QString(CleanField(escaped) + QStringLiteral("\t歌手\t盤\tc\\\t/音楽/%1.mp3\r\n").arg(i)));
    if (i % kBatchSize == kBatchSize - 1) {
      ASSERT_TRUE(WriteDbBatch(batch, file, prompt));
      batch = TrackBatch();
    }
  }
  file.close();
  EXPECT_TRUE(prompt.messages.empty());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const ReadOutcome read = ReadAll(file);
  ASSERT_EQ(read.fields.size(), stored.size());
  for (size_t i = 0; i < stored.size(); ++i) ASSERT_EQ(read.fields[i], stored[i]) << i;
  const ReadOutcome readOlder = ReadAll(older);
  ASSERT_EQ(readOlder.fields.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) ASSERT_EQ(readOlder.fields[i], written[i]) << i;
}

TEST(WriteDbBatch, WriteErrorReachesThePromptAndStopsTheBatch) {
  TrackBatch batch;
  for (int i = 0; i < 5; ++i)
    batch[i] = Record(QString::number(i), QString(), QString(), QString(), QStringLiteral("/p%1").arg(i));
  FailingDevice device(2);
  ScriptedPrompt prompt;
  EXPECT_FALSE(WriteDbBatch(batch, device, prompt));
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text,
            QString::number(int(QFileDevice::WriteError)) + QStringLiteral(" Disk full"));
  EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::Ok);
  EXPECT_TRUE(prompt.messages[0].title.isEmpty());
  // The lines before the error stay.
  EXPECT_EQ(device.written, QByteArray("0\t\t\t\t/p0\r\n1\t\t\t\t/p1\r\n"));
}

#ifdef Q_OS_LINUX
// A file that can grow no further: a child process that may write files of at most limit
// bytes (support/filesizelimit.h). The write that crosses the limit is taken in part and
// the next one fails with EFBIG, as a filling disk takes a part and then fails with ENOSPC.
// The child sends back the message shown and whether the file's error was cleared.
QByteArray WriteAtTheLimit(qint64 limit, const TrackBatch& batch, const QString& path) {
  return testing::RunWithFileSizeLimit(limit, [&] {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QByteArray("no file");
    ScriptedPrompt prompt;
    const bool ok = WriteDbBatch(batch, file, prompt);
    QByteArray report =
        ok ? "written" : prompt.messages.empty() ? "no message" : prompt.messages[0].text.toUtf8();
    if (file.error() != QFileDevice::NoError) report += " (error not cleared)";
    return report;
  });
}

TEST(WriteDbBatch, AShortWriteShowsTheSystemsCause) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TrackBatch batch;
  for (int i = 0; i < 10; ++i)
    batch[i] = Record(QStringLiteral("title %1").arg(i), QString(), QString(), QString(),
                      QStringLiteral("/music/p%1.mp3").arg(i));
  const QString path = dir.filePath(QStringLiteral("db.txt"));
  // The limit falls inside the first line, inside the batch, and behind it.
  for (const qint64 limit : {10, 100}) {
    EXPECT_EQ(WriteAtTheLimit(limit, batch, path),
              (QString::number(EFBIG) + u' ' + qt_error_string(EFBIG)).toUtf8())
        << limit;
    EXPECT_EQ(QFileInfo(path).size(), limit) << "the part the system took stays";
  }
  EXPECT_EQ(WriteAtTheLimit(1 << 20, batch, path), QByteArray("written"));
}
#endif

TEST(JoinPath, ExactlyOneSeparator) {
  const QString s = PathSeparator();
  const QString name = QStringLiteral("mp3db.txt");
  struct Case { QString folder, expected; };
  const Case cases[] = {
      {s + QStringLiteral("prog"), s + QStringLiteral("prog") + s + name},
      {s + QStringLiteral("prog") + s, s + QStringLiteral("prog") + s + name},
      {QStringLiteral("C:") + s, QStringLiteral("C:") + s + name},  // a drive root
      {s, s + name},                                                // the file-system root
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, name), c.expected) << c.folder.toStdString();
}

TEST(JoinPath, DatabaseLivesInTheProgramFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path();
  SetProgramFolderForTesting(folder);
  EXPECT_EQ(DatabasePath(), folder + PathSeparator() + QStringLiteral("mp3db.txt"));
  SetProgramFolderForTesting(QString());
}

}  // namespace
}  // namespace norvik
