// The update: a build over a tree that changed since the last one copies the lines of the
// unchanged files and reads the others, and writes byte for byte what a full build of the
// same tree writes. Generated trees go through rounds of random change sets; the index is
// refused when anything it was written for no longer holds; Cancel keeps the old files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "common/codepage.h"
#include "common/programfolder.h"
#include "db/build.h"
#include "db/buildcancel.h"
#include "db/dbindex.h"
#include "db/filestat.h"
#include "db/linekeeper.h"
#include "support/files.h"
#include "support/tagbuilder.h"
#include "support/fileclock.h"
#include "support/scriptedprompt.h"
#include "support/testpaths.h"

namespace norvik {
namespace {

using testing::ReadWholeFile;
using testing::WriteWholeFile;

// The bytes of track number n in its version v of the tags: ID3v2 of several versions and
// encodings (Japanese in UTF-16), some with a picture or a compressed frame, some with an
// ID3v1 trailer, a few with no tag or a cut one. A later version has a longer title.
QByteArray TrackBytes(int n, int v = 0) {
  const int major = 2 + n % 3;
  const bool v22 = major == 2;
  testing::Id3v2Builder tag(major);
  const QByteArray title = "Title " + QByteArray::number(n) + QByteArray(v, '+');
  tag.Text(v22 ? "TT2" : "TIT2", title);
  if (n % 4 == 1) {
    tag.Frame(v22 ? "TP1" : "TPE1",
              QByteArray(1, '\x01') + testing::Utf16Le(QStringLiteral("歌手%1").arg(n % 9), true) +
                  QByteArray(2, '\0'));
  }
  if (n % 6 == 0) tag.Frame(v22 ? "PIC" : "APIC", QByteArray(2000 + n, char(n)));
  if (n % 7 == 3 && !v22) {
    testing::FrameOptions compressed;
    compressed.compressed = true;
    compressed.dataLength = major == 4;
    tag.Frame("TALB", QByteArray("\0Album ") + QByteArray::number(n), compressed);
  }
  QByteArray bytes = n % 11 == 5 ? QByteArray() : tag.Build();
  if (n % 13 == 7) bytes = bytes.left(bytes.size() / 2);
  bytes += QByteArray(150 + n % 40, '\xFF');
  if (n % 2 == 0) {
    testing::Id3v1Fields v1;
    v1.title = "v1 " + QByteArray::number(n);
    v1.comment = "c" + QByteArray::number(v);
    bytes += testing::Id3v1Trailer(v1);
  }
  return bytes;
}

// The same size as TrackBytes(n, v) with other tag text: the title's digits changed.
QByteArray SameSizeOtherTags(int n, int v) {
  QByteArray bytes = TrackBytes(n, v);
  const QByteArray title = "Title " + QByteArray::number(n);
  const qsizetype at = bytes.indexOf(title);
  if (at >= 0) bytes[at + 6] = bytes[at + 6] == '9' ? '8' : '9';
  return bytes;
}

FileStat StatOf(const QString& path) {
  FileStat st;
  ReadPathStat(path, st);
  return st;
}

// Gives the file the modification time it had (to the nanosecond where the system lets a
// program set it), as a tag editor that keeps the time does.
void PutTimeBack(const QString& path, const FileStat& before) {
#ifndef Q_OS_WIN
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(before.Modified / 1000000000);
  times[1].tv_nsec = long(before.Modified % 1000000000);
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
#else
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(before.Modified / 1000000, Qt::UTC),
                            QFileDevice::FileModificationTime));
#endif
}

// Sets the file's modification time. A time on the whole second (one in a thousand times
// taken from the clock) is moved a millisecond on: the build takes a file with such a time
// for one from a file system that keeps whole seconds, and reads it again at every update
// within two seconds of the index, which a test counting the reads would see as a fault.
void SetModified(const QString& path, QDateTime time) {
  if (time.time().msec() == 0) time = time.addMSecs(1);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

void WaitForTheClockToPass(const QString& folder) { testing::WaitForTheFileClockToPass(folder); }

// The files a build named as read (its label), and its bar.
class LabelLog final : public ProgressView {
 public:
  QStringList labels;
  std::vector<std::pair<qint64, qint64>> progress;
  void Show() override {}
  void Hide() override {}
  void SetCaption(const QString&) override {}
  void SetLabel(const QString& t) override {
    if (t.endsWith(dbtexts::TagLabelSuffix())) labels << t.chopped(dbtexts::TagLabelSuffix().size());
  }
  void SetProgress(qint64 done, qint64 total) override { progress.emplace_back(done, total); }
};

class Update : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(music_.isValid() && program_.isValid());
    root_ = QDir::toNativeSeparators(music_.path());
    db_ = QDir::toNativeSeparators(program_.filePath(QStringLiteral("mp3db.txt")));
    fullDb_ = QDir::toNativeSeparators(program_.filePath(QStringLiteral("full/mp3db.txt")));
    QDir(program_.path()).mkpath(QStringLiteral("full"));
  }

  QString M(const QString& relative) const { return music_.filePath(relative); }

  BuildSettings Settings(const QString& database) {
    BuildSettings s;
    s.Folder = root_;
    s.SubFolders = subFolders_;
    s.DatabasePath = database;
    s.Terminate = [] {};
    s.EventIntervalMs = eventIntervalMs_;
    return s;
  }

  // A build into the update's database; its tally.
  BuildTally Build(bool full = false) {
    BuildSettings s = Settings(db_);
    s.Full = full;
    BuildTally tally;
    s.Tally = &tally;
    LabelLog log;
    s.View = &log;
    EXPECT_EQ(BuildDatabase(s), BuildOutcome::Completed);
    lastRead_ = QSet<QString>(log.labels.begin(), log.labels.end());
    return tally;
  }
  // The files the last Build read, for a failure's message.
  std::string LastRead() const {
    QStringList names(lastRead_.begin(), lastRead_.end());
    names.sort();
    return names.join(u' ').toStdString();
  }

  // What a full build of the tree as it is now writes (into a database of its own).
  QByteArray FullBuild() {
    QFile::remove(fullDb_);
    BuildSettings s = Settings(fullDb_);
    s.Full = true;
    EXPECT_EQ(BuildDatabase(s), BuildOutcome::Completed);
    return ReadWholeFile(fullDb_);
  }

  // An update, which must write what a full build writes. Returns its tally.
  BuildTally UpdateMatchesFull(const std::string& what) {
    WaitForTheClockToPass(music_.path());
    const BuildTally tally = Build();
    const QByteArray updated = ReadWholeFile(db_);
    const QByteArray full = FullBuild();
    EXPECT_TRUE(updated == full) << what << ": the update wrote\n"
                                 << updated.toStdString() << "\na full build\n"
                                 << full.toStdString();
    EXPECT_EQ(tally.Read + tally.Kept, full.count("\r\n")) << what;
    return tally;
  }

  // count tracks over the root, folders A, A/deep and B.
  void MakeTree(int count) {
    QDir d(music_.path());
    d.mkpath(QStringLiteral("A/deep"));
    d.mkpath(QStringLiteral("B"));
    d.mkpath(QStringLiteral("C"));
    for (int i = 0; i < count; ++i) {
      const QString path = M(Folders()[i % 4] + QStringLiteral("t%1.mp3").arg(i));
      WriteWholeFile(path, TrackBytes(i));
      versions_[path] = {i, 0};
    }
    WriteWholeFile(M(QStringLiteral("cover.jpg")), "jpeg");
  }
  static QStringList Folders() {
    return {QString(), QStringLiteral("A/"), QStringLiteral("A/deep/"), QStringLiteral("B/")};
  }

  // One random change of the kinds a collection sees, recorded in dirty_ (the paths whose
  // tags the update must read).
  void RandomChange(std::mt19937& random) {
    std::vector<QString> paths;
    for (const auto& [path, v] : versions_) paths.push_back(path);
    if (paths.empty()) return;
    const QString path = paths[random() % paths.size()];
    const auto [n, v] = versions_[path];
    const QString folder = QFileInfo(path).path() + u'/';
    switch (random() % 8) {
      case 0:  // tags rewritten, the file's size changes
        WriteWholeFile(path, TrackBytes(n, v + 1));
        versions_[path] = {n, v + 1};
        dirty_.insert(path);
        break;
      case 1: {  // rewritten at the same size, the modification time put back
        const FileStat before = StatOf(path);
        WriteWholeFile(path, SameSizeOtherTags(n, v));
        PutTimeBack(path, before);
        dirty_.insert(path);
        break;
      }
      case 2:  // only touched
        SetModified(path, QDateTime::currentDateTimeUtc());
        dirty_.insert(path);
        break;
      case 3: {  // renamed in its folder
        const QString to = folder + QStringLiteral("r%1-").arg(++serial_) + QFileInfo(path).fileName();
        ASSERT_TRUE(QFile::rename(path, to));
        Forget(path);
        versions_[to] = {n, v};
        dirty_.insert(to);
        break;
      }
      case 4: {  // moved to another folder
        const QString to = M(Folders()[random() % 4] + QStringLiteral("m%1.mp3").arg(++serial_));
        ASSERT_TRUE(QFile::rename(path, to));
        Forget(path);
        versions_[to] = {n, v};
        dirty_.insert(to);
        break;
      }
      case 5:  // deleted
        ASSERT_TRUE(QFile::remove(path));
        Forget(path);
        break;
      case 6: {  // added
        const int added = 1000 + ++serial_;
        const QString to = M(Folders()[random() % 4] + QStringLiteral("new%1.mp3").arg(added));
        WriteWholeFile(to, TrackBytes(added));
        versions_[to] = {added, 0};
        dirty_.insert(to);
        break;
      }
      case 7: {  // replaced by a folder of the same name, with a track in it
        ASSERT_TRUE(QFile::remove(path));
        Forget(path);
        ASSERT_TRUE(QDir().mkpath(path));
        const QString inner = path + QStringLiteral("/inner.mp3");
        WriteWholeFile(inner, TrackBytes(n, v + 2));
        versions_[inner] = {n, v + 2};
        dirty_.insert(inner);
        break;
      }
    }
  }
  void Forget(const QString& path) {
    versions_.erase(path);
    dirty_.erase(path);
  }

  QTemporaryDir music_;
  QTemporaryDir program_;
  QString root_;
  QString db_;
  QString fullDb_;
  SubFolderState subFolders_ = SubFolderState::Ticked;
  int eventIntervalMs_ = 0;  // an event pass for every file
  std::map<QString, std::pair<int, int>> versions_;  // each track: its number and version
  std::set<QString> dirty_;
  int serial_ = 0;
  QSet<QString> lastRead_;
};

TEST_F(Update, RandomChangeSetsWriteWhatAFullBuildWritesAndReadOnlyWhatChanged) {
  MakeTree(120);
  WaitForTheClockToPass(music_.path());
  const BuildTally first = Build();
  EXPECT_FALSE(first.Updated) << "no index yet";
  EXPECT_EQ(first.Read, 120);
  EXPECT_TRUE(QFileInfo::exists(IndexPathFor(db_)));

  const BuildTally unchanged = UpdateMatchesFull("unchanged tree");
  EXPECT_TRUE(unchanged.Updated);
  EXPECT_EQ(unchanged.Read, 0);
  EXPECT_EQ(unchanged.Kept, 120);

  std::mt19937 random(18);
  for (int round = 0; round < 6; ++round) {
    // Every other round at the window's pace: the writer then copies the kept lines that
    // follow one another in one go, not one by one.
    eventIntervalMs_ = round % 2 == 0 ? 0 : kBuildEventIntervalMs;
    dirty_.clear();
    const int changes = 1 + round * 3;
    for (int c = 0; c < changes; ++c) RandomChange(random);
    const BuildTally tally = UpdateMatchesFull("round " + std::to_string(round));
    EXPECT_TRUE(tally.Updated) << round;
    EXPECT_EQ(tally.Read, qint64(dirty_.size())) << "round " << round << ", read: " << LastRead();
    EXPECT_EQ(tally.Kept, qint64(versions_.size() - dirty_.size())) << "round " << round;
  }
}

TEST_F(Update, EachKindOfChangeAlone) {
  MakeTree(24);
  WaitForTheClockToPass(music_.path());
  Build();
  // Each kind once, with its own fixed file, so that a failure names the kind.
  const struct {
    const char* what;
    std::function<void()> change;
    qint64 read;
  } cases[] = {
      {"new size", [&] { WriteWholeFile(M(QStringLiteral("t0.mp3")), TrackBytes(0, 3)); }, 1},
      {"same size, time put back",
       [&] {
         const QString p = M(QStringLiteral("A/t1.mp3"));
         const FileStat before = StatOf(p);
         WriteWholeFile(p, SameSizeOtherTags(1, 0));
         PutTimeBack(p, before);
         ASSERT_EQ(StatOf(p).Size, before.Size);
       },
       1},
      {"touched", [&] { SetModified(M(QStringLiteral("A/deep/t2.mp3")), QDateTime::currentDateTimeUtc()); }, 1},
      {"renamed", [&] { ASSERT_TRUE(QFile::rename(M(QStringLiteral("B/t3.mp3")), M(QStringLiteral("B/x3.mp3")))); }, 1},
      {"moved", [&] { ASSERT_TRUE(QFile::rename(M(QStringLiteral("t4.mp3")), M(QStringLiteral("C/t4.mp3")))); }, 1},
      {"deleted", [&] { ASSERT_TRUE(QFile::remove(M(QStringLiteral("A/t5.mp3")))); }, 0},
      {"added", [&] { WriteWholeFile(M(QStringLiteral("A/deep/added.mp3")), TrackBytes(77)); }, 1},
      {"a file replaced by a folder",
       [&] {
         ASSERT_TRUE(QFile::remove(M(QStringLiteral("B/t7.mp3"))));
         ASSERT_TRUE(QDir().mkpath(M(QStringLiteral("B/t7.mp3"))));
         WriteWholeFile(M(QStringLiteral("B/t7.mp3/in.mp3")), TrackBytes(7));
       },
       1},
      {"a folder replaced by a file",
       [&] {
         ASSERT_TRUE(QDir(M(QStringLiteral("B/t7.mp3"))).removeRecursively());
         WriteWholeFile(M(QStringLiteral("B/t7.mp3")), TrackBytes(7));
       },
       1},
      {"a file swapped for another of the same name",
       [&] {
         ASSERT_TRUE(QFile::remove(M(QStringLiteral("t8.mp3"))));
         ASSERT_TRUE(QFile::rename(M(QStringLiteral("t12.mp3")), M(QStringLiteral("t8.mp3"))));
       },
       1},
      // Its files keep their identity and times; only the paths their lines store differ,
      // and not in length.
      {"a folder renamed",
       [&] { ASSERT_TRUE(QDir().rename(M(QStringLiteral("A/deep")), M(QStringLiteral("A/peed")))); },
       7},  // six tracks and the one added above
#ifndef Q_OS_WIN
      {"a hard link made",
       [&] {
         ASSERT_EQ(::link(QFile::encodeName(M(QStringLiteral("A/t9.mp3"))).constData(),
                          QFile::encodeName(M(QStringLiteral("B/link9.mp3"))).constData()),
                   0);
       },
       2},  // the link's change time moved: both names are read
      // A symbolic link is listed with the stat of its track, which the update takes.
      {"a symbolic link to a track added",
       [&] {
         ASSERT_TRUE(QFile::link(M(QStringLiteral("A/t13.mp3")), M(QStringLiteral("C/symlink13.mp3"))));
       },
       1},
      {"the linked track rewritten", [&] { WriteWholeFile(M(QStringLiteral("A/t13.mp3")), TrackBytes(13, 4)); }, 2},
      {"nothing", [] {}, 0},
#endif
  };
  for (const auto& c : cases) {
    c.change();
    const BuildTally tally = UpdateMatchesFull(c.what);
    EXPECT_TRUE(tally.Updated) << c.what;
    EXPECT_EQ(tally.Read, c.read) << c.what << ", read: " << LastRead();
  }
}

TEST_F(Update, TheRealTagFilesAndAnotherSwitchOrFolderAreBuiltInFull) {
  // The real files, copied so that they can change.
  const QDir data(testing::Id3TestDataDir());
  QDir(music_.path()).mkpath(QStringLiteral("sub"));
  int count = 0;
  for (const QString& name : data.entryList({QStringLiteral("*.mp3")}, QDir::Files)) {
    ASSERT_TRUE(QFile::copy(data.filePath(name), M((count++ % 2 ? QStringLiteral("sub/") : QString()) + name)));
  }
  ASSERT_GT(count, 20);
  WaitForTheClockToPass(music_.path());
  EXPECT_EQ(Build().Read, count);
  const BuildTally unchanged = UpdateMatchesFull("real files");
  EXPECT_EQ(unchanged.Kept, count);
  // Three of them changed: cut short, appended to, emptied.
  const QStringList names = QDir(music_.path()).entryList({QStringLiteral("*.mp3")}, QDir::Files);
  ASSERT_GE(names.size(), 3);
  {
    QFile f(M(names[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() / 3));
  }
  {
    QFile f(M(names[1]));
    ASSERT_TRUE(f.open(QIODevice::Append));
    testing::Id3v1Fields v1;
    v1.title = "appended";
    f.write(testing::Id3v1Trailer(v1));
  }
  WriteWholeFile(M(names[2]), QByteArray());
  EXPECT_EQ(UpdateMatchesFull("real files changed").Read, 3);

  // The sub-folder switch cleared: the index was written for the whole tree.
  subFolders_ = SubFolderState::Clear;
  BuildTally tally = UpdateMatchesFull("without sub-folders");
  EXPECT_FALSE(tally.Updated);
  EXPECT_EQ(tally.Read, count - count / 2);
  // Greyed walks as ticked does; the index of the cleared switch is not for it either.
  subFolders_ = SubFolderState::Greyed;
  EXPECT_FALSE(UpdateMatchesFull("greyed").Updated);
  subFolders_ = SubFolderState::Ticked;
  EXPECT_TRUE(UpdateMatchesFull("ticked after greyed").Updated);

  // Another folder: its own files, read in full, even where they are the same files.
  root_ = QDir::toNativeSeparators(music_.filePath(QStringLiteral("sub")));
  tally = UpdateMatchesFull("another folder");
  EXPECT_FALSE(tally.Updated);
  EXPECT_EQ(tally.Read, count / 2);
}

// The index file as its parts, for the cases that rewrite one field of its header.
struct IndexParts {
  QByteArray Head;  // magic and the two versions
  QByteArray Rule;
  QByteArray Folder;
  QByteArray Rest;  // from the sub-folder switch to the end, without the trailer
};

IndexParts SplitIndex(const QByteArray& bytes) {
  IndexParts p;
  qsizetype at = 16;
  p.Head = bytes.left(at);
  const auto text = [&](QByteArray& out) {
    const auto size = qFromLittleEndian<quint32>(bytes.constData() + at);
    out = bytes.mid(at + 4, qsizetype(size));
    at += 4 + qsizetype(size);
  };
  text(p.Rule);
  text(p.Folder);
  p.Rest = bytes.mid(at, bytes.size() - at - 4);
  return p;
}

QByteArray JoinIndex(const IndexParts& p) {
  QByteArray out = p.Head;
  for (const QByteArray* t : {&p.Rule, &p.Folder}) {
    char size[4];
    qToLittleEndian<quint32>(quint32(t->size()), size);
    out.append(size, 4).append(*t);
  }
  out += p.Rest;
  char crc[4];
  qToLittleEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(out.constData()), uInt(out.size()))), crc);
  return out.append(crc, 4);
}

TEST_F(Update, AnIndexThatNoLongerHoldsIsNotUsed) {
  MakeTree(30);
  WaitForTheClockToPass(music_.path());
  Build();
  const QString index = IndexPathFor(db_);
  const QByteArray written = ReadWholeFile(index);
  const QByteArray database = ReadWholeFile(db_);
  ASSERT_GT(written.size(), 30 * 56);
  // The header as written, but for the database's time, which each case's rewrite of the
  // database moves: set to the new one, so that only the case's change differs.
  const auto rewrite = [&](const std::function<void(IndexParts&)>& change) {
    return [change, &written, this] {
      IndexParts p = SplitIndex(written);
      char time[8];
      qToLittleEndian<qint64>(StatOf(db_).Modified, time);
      p.Rest.replace(16, 8, QByteArray(time, 8));
      change(p);
      return JoinIndex(p);
    };
  };
  const auto bytes = [](const QByteArray& b) { return [b] { return b; }; };
  const struct {
    const char* what;
    std::function<QByteArray()> index;
    bool used;
  } cases[] = {
      {"as written, its checksum made again", rewrite([](IndexParts&) {}), true},
      {"another code page rule", rewrite([](IndexParts& p) { p.Rule += " (cp1252)"; }), false},
      {"another line maker version", rewrite([](IndexParts& p) { p.Head[12] = char(p.Head[12] + 1); }), false},
      {"another format version", rewrite([](IndexParts& p) { p.Head[8] = char(p.Head[8] + 1); }), false},
      {"another folder", rewrite([](IndexParts& p) { p.Folder += "x"; }), false},
      {"another database size", rewrite([](IndexParts& p) { p.Rest[8] = char(p.Rest[8] + 1); }), false},
      {"another database time", rewrite([](IndexParts& p) { p.Rest[16] = char(p.Rest[16] ^ 1); }), false},
      {"another database checksum", rewrite([](IndexParts& p) { p.Rest[24] = char(p.Rest[24] ^ 1); }), false},
      {"one entry too few", rewrite([](IndexParts& p) { p.Rest.chop(56); }), false},
      {"a line's length changed", rewrite([](IndexParts& p) { p.Rest[p.Rest.size() - 8] = char(p.Rest[p.Rest.size() - 8] + 1); }), false},
      {"an entry changed, the checksum not",
       [&] {
         QByteArray b = rewrite([](IndexParts&) {})();
         b[b.size() - 20] = char(b[b.size() - 20] ^ 4);
         return b;
       },
       false},
      {"cut short", bytes(written.left(written.size() - 56)), false},
      {"empty", bytes(QByteArray()), false},
      {"another file's bytes", bytes(database), false},
  };
  for (const auto& c : cases) {
    WriteWholeFile(db_, database);
    WriteWholeFile(index, c.index());
    const BuildTally tally = UpdateMatchesFull(c.what);
    EXPECT_EQ(tally.Updated, c.used) << c.what;
    EXPECT_EQ(tally.Read, c.used ? 0 : 30) << c.what;
  }

  // A missing index, or a database changed by something else: read in full, silently.
  QFile::remove(index);
  EXPECT_FALSE(UpdateMatchesFull("no index").Updated);
  EXPECT_TRUE(UpdateMatchesFull("its own index again").Updated);
#ifndef Q_OS_WIN
  // One byte of a line changed, size and time kept: the checksum tells.
  const FileStat before = StatOf(db_);
  QByteArray edited = ReadWholeFile(db_);
  edited[0] = edited[0] == 'X' ? 'Y' : 'X';
  WriteWholeFile(db_, edited);
  PutTimeBack(db_, before);
  ASSERT_EQ(StatOf(db_).Modified, before.Modified);
  EXPECT_FALSE(UpdateMatchesFull("database edited in place").Updated);
#endif
  WriteWholeFile(db_, ReadWholeFile(db_) + "added\t\t\t\t/x.mp3\r\n");
  EXPECT_FALSE(UpdateMatchesFull("database appended to").Updated);
  QFile::remove(db_);
  EXPECT_FALSE(UpdateMatchesFull("database removed").Updated);
  // --full reads everything over a usable index.
  const BuildTally full = Build(true);
  EXPECT_FALSE(full.Updated);
  EXPECT_EQ(full.Read, 30);
}

TEST_F(Update, AFileWhoseTimeIsNotEarlierThanTheIndexIsReadAtEveryUpdate) {
  MakeTree(10);
  // An hour ahead: whatever happens to it in that hour would not show in its times.
  const QString ahead = M(QStringLiteral("A/t1.mp3"));
  SetModified(ahead, QDateTime::currentDateTimeUtc().addSecs(3600));
  WaitForTheClockToPass(music_.path());
  Build();
  for (int i = 0; i < 2; ++i) {
    const BuildTally tally = UpdateMatchesFull("time ahead");
    EXPECT_EQ(tally.Read, 1) << i;
    EXPECT_EQ(tally.Kept, 9) << i;
  }
  // The index's own time is when its build began, not when it was written: here the
  // build lasts past a tick of the clock, and the database is written after it.
  const QString probe = program_.filePath(QStringLiteral("probe"));
  WriteWholeFile(probe, "before");
  const std::int64_t beforeBuild = StatOf(probe).Modified;
  BuildSettings s = Settings(db_);
  bool waited = false;
  s.OnBytesWritten = [&](QByteArrayView) {
    if (!waited) WaitForTheClockToPass(program_.path());
    waited = true;
  };
  ASSERT_EQ(BuildDatabase(s), BuildOutcome::Completed);
  const std::int64_t indexTime = StatOf(IndexPathFor(db_)).Modified;
  EXPECT_LT(indexTime, StatOf(db_).Modified);
  EXPECT_GE(indexTime, beforeBuild / 1000000 * 1000000);
}

// Reports the tag phase's start, where the walk's listing is over.
class TagPhaseStart final : public ProgressView {
 public:
  std::function<void()> OnStart;
  void Show() override {}
  void Hide() override {}
  void SetCaption(const QString& caption) override {
    if (caption == dbtexts::TagCaption() && OnStart) OnStart();
  }
  void SetLabel(const QString&) override {}
  void SetProgress(qint64, qint64) override {}
};

// The platform's lister, giving each file's identity, size and times as it lists it, as a
// file system without entry types makes the POSIX lister do (a FUSE share) and as Windows'
// lister always does.
class FactsLister final : public FolderLister {
 public:
  bool Open(const QString& folder, FolderIdentity& identity, ListerError& error) override {
    folder_ = folder;
    return inner_->Open(folder, identity, error);
  }
  bool Next(ListedEntry& entry, ListerError& error) override {
    if (!inner_->Next(entry, error)) return false;
    if (entry.Kind == EntryKind::File && !entry.Stat.Known())
      ReadPathStat(folder_ + entry.Name, entry.Stat);
    return true;
  }
  bool ReadModified(QDateTime& modified, ListerError& error) override {
    return inner_->ReadModified(modified, error);
  }
  void Close() override { inner_->Close(); }

 private:
  std::unique_ptr<FolderLister> inner_ = MakePlatformLister();
  QString folder_;
};

TEST_F(Update, AFileDeletedAfterTheWalkIsLeftOutAsAFullBuildLeavesItOut) {
  // The walk has listed the file (with its identity, size and times where the listing gives
  // them) when it goes; a full build then cannot open it and leaves it out, and so must the
  // update.
  MakeTree(12);
  const QString victim = QDir::toNativeSeparators(M(QStringLiteral("A/t1.mp3")));
  struct Case {
    bool Full;
    bool FactsListed;  // the walk's lister gives each file's facts
    const char* What;
  };
  QByteArray fullBuilt;
  for (const Case c : {Case{true, false, "full build"}, Case{false, false, "update"},
                       Case{false, true, "update, facts from the listing"}}) {
    // The file back, and built, so that an update would keep its line.
    WriteWholeFile(victim, TrackBytes(1));
    WaitForTheClockToPass(music_.path());
    Build();
    WaitForTheClockToPass(music_.path());
    TagPhaseStart view;
    view.OnStart = [&] { ASSERT_TRUE(QFile::remove(victim)); };
    FactsLister facts;
    BuildSettings s = Settings(db_);
    s.Full = c.Full;
    s.View = &view;
    if (c.FactsListed) s.Lister = &facts;
    std::vector<SkippedName> skipped;
    s.OnSkippedNames = [&](const std::vector<SkippedName>& names) { skipped = names; };
    BuildTally tally;
    s.Tally = &tally;
    ASSERT_EQ(BuildDatabase(s), BuildOutcome::Completed) << c.What;
    EXPECT_EQ(tally.Updated, !c.Full) << c.What;
    EXPECT_EQ(tally.Kept, c.Full ? 0 : 11) << c.What;
    ASSERT_EQ(skipped.size(), 1u) << c.What;
    EXPECT_EQ(skipped[0].Path, victim) << c.What;
    EXPECT_EQ(skipped[0].Reason, UnusableReason::Unreadable) << c.What;
    const QByteArray written = ReadWholeFile(db_);
    EXPECT_FALSE(written.contains("t1.mp3")) << c.What;
    if (c.Full) fullBuilt = written;
    EXPECT_EQ(written, fullBuilt) << c.What << " wrote what the full build wrote";
  }
}

TEST_F(Update, TheLabelNamesTheFilesReadAndTheBarCountsEveryFile) {
  MakeTree(20);
  WaitForTheClockToPass(music_.path());
  Build();
  const QString changed = QDir::toNativeSeparators(M(QStringLiteral("B/t7.mp3")));
  WriteWholeFile(changed, TrackBytes(7, 1));
  WaitForTheClockToPass(music_.path());
  LabelLog log;
  BuildSettings s = Settings(db_);
  s.View = &log;
  BuildTally tally;
  s.Tally = &tally;
  ASSERT_EQ(BuildDatabase(s), BuildOutcome::Completed);
  EXPECT_EQ(tally.Read, 1);
  ASSERT_FALSE(log.labels.isEmpty());
  EXPECT_EQ(QSet<QString>(log.labels.begin(), log.labels.end()), QSet<QString>{changed});
  ASSERT_EQ(log.progress.size(), 21u);  // the walk's (0, 0), then one for every file
  EXPECT_EQ(log.progress.back(), std::make_pair(qint64(20), qint64(20)));
}

TEST_F(Update, CancelKeepsTheOldDatabaseAndTheOldIndex) {
  MakeTree(30);
  WaitForTheClockToPass(music_.path());
  Build();
  const QString index = IndexPathFor(db_);
  const QByteArray database = ReadWholeFile(db_);
  const QByteArray indexBytes = ReadWholeFile(index);
  const FileStat indexBefore = StatOf(index);
  WriteWholeFile(M(QStringLiteral("t0.mp3")), TrackBytes(0, 5));
  WaitForTheClockToPass(music_.path());
  for (const bool inWalk : {true, false}) {
    BuildSettings s = Settings(db_);
    int passes = 0;
    int lines = 0;
    s.ProcessEvents = [&] {
      if (inWalk && ++passes == 2) CancelRunningBuild();
    };
    s.OnBytesWritten = [&](QByteArrayView bytes) {
      lines += int(bytes.count("\r\n"));
      if (!inWalk) CancelRunningBuild();
    };
    EXPECT_EQ(BuildDatabase(s),
              inWalk ? BuildOutcome::CancelledInWalk : BuildOutcome::CancelledInTags);
    EXPECT_EQ(ReadWholeFile(db_), database) << inWalk;
    EXPECT_EQ(ReadWholeFile(index), indexBytes) << inWalk;
    EXPECT_EQ(StatOf(index).Modified, indexBefore.Modified) << inWalk;
    EXPECT_EQ(QDir(program_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("mp3db.idx"), QStringLiteral("mp3db.txt")}))
        << "no temporary file is left";
  }
  // The old index is still the database's: the next update uses it.
  const BuildTally tally = UpdateMatchesFull("after the cancelled ones");
  EXPECT_TRUE(tally.Updated);
  EXPECT_EQ(tally.Read, 1);
}

TEST_F(Update, AnOldDatabaseThatCannotBeReadBackStopsTheUpdateAndReplacesNothing) {
  // More lines than the old database's reader holds at once: long paths.
  const QString folder = QString(200, u'f');
  QDir(music_.path()).mkpath(folder);
  for (int i = 0; i < 400; ++i)
    WriteWholeFile(M(folder + QStringLiteral("/t%1.mp3").arg(i)), TrackBytes(i));
  WaitForTheClockToPass(music_.path());
  Build();
  const QString index = IndexPathFor(db_);
  const QByteArray indexBytes = ReadWholeFile(index);
  // One file changed, so that the update writes and copies the other lines (an update of an
  // unchanged tree writes nothing and reads no line back).
  WriteWholeFile(M(folder + QStringLiteral("/t0.mp3")), TrackBytes(0, 1));
  WaitForTheClockToPass(music_.path());
  testing::ScriptedPrompt prompt;
  BuildSettings s = Settings(db_);
  s.Prompt = &prompt;
  bool cut = false;
  // Once the first lines are written the old database loses its end (a failing disk).
  s.OnBytesWritten = [&](QByteArrayView) {
    if (cut) return;
    cut = true;
    QFile old(db_);
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.resize(100));
  };
  EXPECT_EQ(BuildDatabase(s), BuildOutcome::WriteFailed);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, dbtexts::OldDatabaseUnreadableMessage());
  EXPECT_EQ(ReadWholeFile(db_).size(), 100) << "the database is not replaced";
  EXPECT_EQ(ReadWholeFile(index), indexBytes);
  EXPECT_EQ(QDir(program_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList{QStringLiteral("mp3db.idx"), QStringLiteral("mp3db.txt")}));
  // That index no longer matches: the next build reads every file.
  const BuildTally tally = UpdateMatchesFull("after the failed update");
  EXPECT_FALSE(tally.Updated);
  EXPECT_EQ(tally.Read, 400);
}

// A file as it stands on disk: its bytes and its identity, size and times.
struct FileState {
  QByteArray Bytes;
  FileStat Stat;
  static FileState Of(const QString& path) { return {ReadWholeFile(path), StatOf(path)}; }
  // The same file (not one renamed over it), as it was: nothing wrote it.
  bool LeftAlone(const FileState& before) const {
    return Bytes == before.Bytes && Stat.Volume == before.Stat.Volume &&
           Stat.Node == before.Stat.Node && Stat.Size == before.Stat.Size &&
           Stat.Modified == before.Stat.Modified && Stat.Changed == before.Stat.Changed;
  }
};

TEST_F(Update, AnUpdateWithNothingChangedWritesNothingAndOneChangeRewritesBoth) {
  MakeTree(30);
  WaitForTheClockToPass(music_.path());
  Build();
  const QString index = IndexPathFor(db_);
  // An update of the unchanged tree: both files as they were, nothing handed on, the bar
  // at its end; its database is still a full build's, and the next update keeps every
  // line from that same index again.
  const auto unchangedUpdate = [&](const std::string& what) {
    const FileState database = FileState::Of(db_), indexed = FileState::Of(index);
    WaitForTheClockToPass(program_.path());  // a file written now would get another time
    BuildSettings s = Settings(db_);
    BuildTally tally;
    s.Tally = &tally;
    LabelLog log;
    s.View = &log;
    int handed = 0;
    s.OnBytesWritten = [&](QByteArrayView) { ++handed; };
    ASSERT_EQ(BuildDatabase(s), BuildOutcome::Completed) << what;
    EXPECT_TRUE(tally.Updated && tally.Unchanged) << what;
    EXPECT_EQ(tally.Read, 0) << what;
    EXPECT_EQ(tally.Kept, qint64(versions_.size())) << what;
    EXPECT_EQ(tally.Lines, qint64(versions_.size())) << what;
    EXPECT_EQ(handed, 0) << what;
    ASSERT_FALSE(log.progress.empty());
    EXPECT_EQ(log.progress.back(), std::make_pair(qint64(versions_.size()), qint64(versions_.size())))
        << what;
    EXPECT_TRUE(FileState::Of(db_).LeftAlone(database)) << what << ": the database was written";
    EXPECT_TRUE(FileState::Of(index).LeftAlone(indexed)) << what << ": the index was written";
    EXPECT_EQ(QDir(program_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("mp3db.idx"), QStringLiteral("mp3db.txt")}))
        << what << ": no temporary file is left";
    EXPECT_EQ(ReadWholeFile(db_), FullBuild()) << what;
  };
  unchangedUpdate("after the first build");
  unchangedUpdate("again");

  // Each change rewrites both files, also where no file is read or the lines' bytes stay.
  const struct {
    const char* what;
    std::function<void()> change;
    qint64 read;
  } cases[] = {
      {"tags rewritten", [&] { WriteWholeFile(M(QStringLiteral("t0.mp3")), TrackBytes(0, 1)); }, 1},
      {"only touched", [&] { SetModified(M(QStringLiteral("A/t1.mp3")), QDateTime::currentDateTimeUtc()); }, 1},
      {"deleted",
       [&] {
         ASSERT_TRUE(QFile::remove(M(QStringLiteral("B/t3.mp3"))));
         Forget(M(QStringLiteral("B/t3.mp3")));
       },
       0},
      {"added",
       [&] {
         WriteWholeFile(M(QStringLiteral("A/deep/added.mp3")), TrackBytes(90));
         versions_[M(QStringLiteral("A/deep/added.mp3"))] = {90, 0};
       },
       1},
      {"renamed",
       [&] {
         ASSERT_TRUE(QFile::rename(M(QStringLiteral("t4.mp3")), M(QStringLiteral("x4.mp3"))));
         Forget(M(QStringLiteral("t4.mp3")));
         versions_[M(QStringLiteral("x4.mp3"))] = {4, 0};
       },
       1},
  };
  for (const auto& c : cases) {
    const FileState database = FileState::Of(db_), indexed = FileState::Of(index);
    c.change();
    const BuildTally tally = UpdateMatchesFull(c.what);
    EXPECT_TRUE(tally.Updated) << c.what;
    EXPECT_FALSE(tally.Unchanged) << c.what;
    EXPECT_EQ(tally.Read, c.read) << c.what;
    EXPECT_EQ(tally.Lines, qint64(versions_.size())) << c.what;
    EXPECT_FALSE(FileState::Of(db_).LeftAlone(database)) << c.what << ": the database was not written";
    EXPECT_FALSE(FileState::Of(index).LeftAlone(indexed)) << c.what << ": the index was not written";
    unchangedUpdate(std::string("after ") + c.what);
  }

  // A file whose time is not earlier than the index's is read at every update: then
  // something was read, and both files are written each time.
  SetModified(M(QStringLiteral("A/deep/t2.mp3")), QDateTime::currentDateTimeUtc().addSecs(3600));
  for (int i = 0; i < 2; ++i) {
    const FileState database = FileState::Of(db_), indexed = FileState::Of(index);
    const BuildTally tally = UpdateMatchesFull("time ahead");
    EXPECT_FALSE(tally.Unchanged) << i;
    EXPECT_EQ(tally.Read, 1) << i;
    EXPECT_FALSE(FileState::Of(db_).LeftAlone(database)) << i;
    EXPECT_FALSE(FileState::Of(index).LeftAlone(indexed)) << i;
  }
}

TEST(UpdateList, ReleasePathsEmptiesEveryEntryInEveryPart) {
  // Sizes around the part boundaries (parts of at least 8,192 entries, at most 8 of them).
  const struct {
    std::size_t entries;
    int threads;
  } cases[] = {{0, 4}, {1, 1}, {8191, 8}, {8193, 8}, {16384, 2}, {50001, 3}, {70000, 8},
               {70000, 0}, {70001, 16}};
  for (const auto& c : cases) {
    std::vector<FileEntry> files(c.entries);
    for (std::size_t i = 0; i < c.entries; ++i)
      files[i].Path = QStringLiteral("/m/f%1.mp3").arg(i);
    ReleasePaths(files, c.threads);
    ASSERT_EQ(files.size(), c.entries);
    const auto left = std::count_if(files.begin(), files.end(),
                                    [](const FileEntry& e) { return !e.Path.isNull(); });
    EXPECT_EQ(left, 0) << c.entries << " entries on " << c.threads << " threads";
  }
}

TEST(UpdateIndex, ItsNameIsTheDatabasesWithIdx) {
  EXPECT_EQ(IndexPathFor(QStringLiteral("/p/mp3db.txt")), QStringLiteral("/p/mp3db.idx"));
  EXPECT_EQ(IndexPathFor(QStringLiteral("/p/MP3DB.TXT")), QStringLiteral("/p/MP3DB.idx"));
  EXPECT_EQ(IndexPathFor(QStringLiteral("/p/tracks.db")), QStringLiteral("/p/tracks.db.idx"));
}

}  // namespace
}  // namespace norvik
