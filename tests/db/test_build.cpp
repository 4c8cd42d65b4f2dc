// The database build over a temporary tree of small generated .mp3 files: batches, walk
// order, cancel in both phases, the open and write failures, the walk's error box, the
// menu command, and the refusal of a second build while one runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>

#include <thread>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "common/pathstyle.h"
#include "common/programfolder.h"
#include "db/build.h"
#include "db/buildcancel.h"
#include "db/dbfile.h"
#include "db/descriptortable.h"
#include "db/eventpacer.h"
#include "db/recordpipeline.h"
#include "support/files.h"
#include "support/filesizelimit.h"
#include "support/scriptedprompt.h"
#include "support/tagbuilder.h"
#include "support/fileclock.h"
#include "support/qtwait.h"
#include "support/testpaths.h"


namespace norvik {
namespace {

using testing::ReadWholeFile;
using testing::WriteWholeFile;

const QString kSep = QString(PathSeparator());

// The bytes of a small track: an ID3v2.3 tag with a TIT2 frame (ISO-8859-1 text), some
// audio filler and, when v1Artist is given, an ID3v1 trailer with that artist.
QByteArray TrackBytes(const QByteArray& title, const QByteArray& v1Artist = QByteArray()) {
  QByteArray frame = "TIT2";
  const qsizetype body = title.size() + 1;
  frame.append(char(body >> 24)).append(char(body >> 16)).append(char(body >> 8)).append(char(body));
  frame.append(2, '\0');  // flags
  frame.append('\0').append(title);
  QByteArray tag = "ID3";
  tag.append('\x03').append('\0').append('\0');
  const qsizetype size = frame.size();
  tag.append(char((size >> 21) & 0x7F)).append(char((size >> 14) & 0x7F));
  tag.append(char((size >> 7) & 0x7F)).append(char(size & 0x7F));
  tag += frame;
  tag.append(200, '\xFF');  // audio stand-in
  if (!v1Artist.isEmpty()) {
    QByteArray v1 = "TAG";
    v1 += QByteArray(30, '\0');                               // title
    v1 += v1Artist.leftJustified(30, '\0', true);             // artist
    v1 += QByteArray(30, '\0') + QByteArray("1999") + QByteArray(30, '\0');
    v1.append('\xFF');                                        // genre
    tag += v1;
  }
  return tag;
}

#ifdef Q_OS_LINUX
// The descriptors this process has open.
int OpenDescriptors() {
  return int(QDir(QStringLiteral("/proc/self/fd"))
                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                 .size());
}
#endif

QList<QByteArray> Lines(const QString& path) {
  QByteArray all = ReadWholeFile(path);
  if (all.isEmpty()) return {};
  EXPECT_TRUE(all.endsWith("\r\n"));
  all.chop(2);
  return all.replace("\r\n", "\n").split('\n');
}

// What the build showed and asked, in one sequence.
class Log final : public ProgressView {
 public:
  QStringList events;
  QStringList labels;
  std::vector<std::pair<qint64, qint64>> progress;
  bool visible = false;
  void Show() override {
    visible = true;
    events << QStringLiteral("show");
  }
  void Hide() override {
    visible = false;
    events << QStringLiteral("hide");
  }
  void SetCaption(const QString& c) override { events << QStringLiteral("caption ") + c; }
  void SetLabel(const QString& t) override { labels << t; }
  void SetProgress(qint64 done, qint64 total) override { progress.emplace_back(done, total); }
};

class LoggingPrompt final : public UserPrompt {
 public:
  explicit LoggingPrompt(Log& log) : log_(log) {}
  testing::ScriptedPrompt inner;
  PromptAnswer ShowMessage(const QString& text, const QString& title, PromptButtons buttons,
                           PromptIcon icon) override {
    log_.events << QStringLiteral("message ") + title;
    return inner.ShowMessage(text, title, buttons, icon);
  }
  QString ChooseOpenFile(const QString& t, const QString& f, const QString& s) override {
    return inner.ChooseOpenFile(t, f, s);
  }
  QString ChooseSaveFile(const QString& t, const QString& f, const QString& s) override {
    return inner.ChooseSaveFile(t, f, s);
  }

 private:
  Log& log_;
};

class Build : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(music_.isValid() && program_.isValid());
    root_ = QDir::toNativeSeparators(music_.path());
    db_ = QDir::toNativeSeparators(program_.filePath(QStringLiteral("mp3db.txt")));
    // A Cancel while no build runs belongs to no build: every build has its own token.
    CancelRunningBuild();
  }

  // count tracks spread over the root and two levels of sub-folders.
  void MakeTree(int count) {
    QDir d(music_.path());
    d.mkpath(QStringLiteral("A/deep"));
    d.mkpath(QStringLiteral("B"));
    const char* folders[] = {"", "A/", "A/deep/", "B/"};
    for (int i = 0; i < count; ++i) {
      const QString name = QString::fromLatin1(folders[i % 4]) +
                           QStringLiteral("t%1.mp3").arg(i, 3, 10, QLatin1Char('0'));
      WriteWholeFile(d.filePath(name), TrackBytes("Title " + QByteArray::number(i), i % 2 ? "Solo" : ""));
    }
    WriteWholeFile(d.filePath(QStringLiteral("cover.jpg")), "jpeg");
  }

  BuildSettings Settings() {
    BuildSettings s;
    s.Folder = root_;
    s.SubFolders = SubFolderState::Ticked;
    s.DatabasePath = db_;
    s.View = &log_;
    s.ProcessEvents = [this] {
      ++passes_;
      if (onPass_) onPass_();
    };
    s.Prompt = &prompt_;
    s.DiscardCache = [this] { ++discards_; };
    s.Terminate = [this] { ++terminations_; };
    s.EventIntervalMs = 0;  // a pass for every file, which the counts of the tests follow
    return s;
  }

  // The paths the walk gives, in walk order.
  QStringList WalkOrder() {
    auto lister = MakePlatformLister();
    NullProgressView view;
    WalkContext context{*lister, view, nullptr, nullptr};
    std::vector<FileEntry> files;
    GetFileList(root_, files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context);
    QStringList paths;
    for (const FileEntry& e : files) paths << e.Path;
    return paths;
  }

  // The files beside the database other than itself and its index (a temporary file or a
  // lock left).
  QStringList Beside() const {
    QStringList names = QDir(program_.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    names.removeAll(QStringLiteral("mp3db.txt"));
    names.removeAll(QStringLiteral("mp3db.idx"));
    return names;
  }
  // How many files have been announced in the tag phase so far.
  int Announced() const {
    int n = 0;
    for (const QString& l : log_.labels) n += l.endsWith(dbtexts::TagLabelSuffix()) ? 1 : 0;
    return n;
  }

  QTemporaryDir music_;
  QTemporaryDir program_;
  QString root_;
  QString db_;
  Log log_;
  LoggingPrompt prompt_{log_};
  std::function<void()> onPass_;
  int passes_ = 0;
  int discards_ = 0;
  int terminations_ = 0;
};

TEST_F(Build, TwentyFiveFilesGiveBatchesOfTenTenAndFiveInWalkOrder) {
  MakeTree(25);
  const QStringList order = WalkOrder();
  ASSERT_EQ(order.size(), 25);
  // At each file's event pass, the lines written so far: full batches only; mp3db.txt
  // itself appears only at the end.
  std::vector<int> linesAtPass;
  bool databaseSeen = false;
  int written = 0;
  onPass_ = [&] {
    if (!log_.labels.isEmpty() && log_.labels.back().endsWith(dbtexts::TagLabelSuffix())) {
      linesAtPass.push_back(written);
      databaseSeen = databaseSeen || QFileInfo::exists(db_);
    }
  };
  BuildSettings s = Settings();
  s.OnBytesWritten = [&](QByteArrayView bytes) { written += int(bytes.count("\r\n")); };
  EXPECT_EQ(BuildDatabase(s), BuildOutcome::Completed);
  ASSERT_EQ(linesAtPass.size(), 25u);
  for (int j = 0; j < 25; ++j) EXPECT_EQ(linesAtPass[size_t(j)], j / 10 * 10) << "file " << j + 1;
  EXPECT_FALSE(databaseSeen);
  EXPECT_EQ(Beside(), QStringList()) << "the temporary file and the lock are gone";

  const QList<QByteArray> lines = Lines(db_);
  ASSERT_EQ(lines.size(), 25);
  for (int j = 0; j < 25; ++j) {
    const QList<QByteArray> fields = lines[j].split('\t');
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(QString::fromUtf8(fields[4]), order[j]);
    const int i = QFileInfo(order[j]).baseName().mid(1).toInt();
    EXPECT_EQ(fields[0], "Title " + QByteArray::number(i));
    EXPECT_EQ(fields[1], i % 2 ? QByteArray("Solo") : QByteArray());
  }
  EXPECT_EQ(discards_, 1);
  EXPECT_FALSE(log_.visible);
}

TEST_F(Build, EachBatchWrittenIsHandedOnWithItsExactBytes) {
  MakeTree(25);
  std::vector<QByteArray> handed;
  BuildSettings s = Settings();
  s.OnBytesWritten = [&](QByteArrayView bytes) { handed.emplace_back(bytes.toByteArray()); };
  ASSERT_EQ(BuildDatabase(s), BuildOutcome::Completed);
  ASSERT_EQ(handed.size(), 3u);  // 10, 10 and 5 lines
  EXPECT_EQ(handed[0].count("\r\n"), 10);
  EXPECT_EQ(handed[2].count("\r\n"), 5);
  EXPECT_EQ(handed[0] + handed[1] + handed[2], ReadWholeFile(db_));
}

// The database of a build with the given number of tag-reading threads, and the labels it
// showed.
struct BuildResult {
  BuildOutcome outcome;
  QByteArray database;
  QStringList labels;
};

TEST_F(Build, EveryNumberOfThreadsWritesTheSameDatabaseAsOne) {
  // A generated tree of many kinds of tags (v2.2/2.3/2.4, UTF-16 and Latin-1, compressed
  // frames, pictures, v1 trailers, broken tags, empty files), and the real files.
  QDir d(music_.path());
  for (int f = 0; f < 7; ++f) d.mkpath(QStringLiteral("g%1/h%2").arg(f).arg(f % 3));
  for (int i = 0; i < 700; ++i) {
    testing::Id3v2Builder tag(2 + i % 3);
    const QByteArray n = QByteArray::number(i);
    const bool v22 = i % 3 == 0;
    tag.Text(v22 ? "TT2" : "TIT2", "Title " + n).Text(v22 ? "TP1" : "TPE1", "Artist " + QByteArray::number(i % 17));
    if (i % 5 == 0) tag.Frame(v22 ? "PIC" : "APIC", QByteArray(3000 + i, char(i)));
    if (i % 7 == 0 && !v22) {
      testing::FrameOptions compressed;
      compressed.compressed = true;
      compressed.dataLength = i % 3 == 1;
      tag.Frame("TALB", QByteArray("\0Album ") + n, compressed);
    }
    QByteArray bytes = i % 11 == 0 ? QByteArray() : tag.Build();
    if (i % 13 == 0) bytes = bytes.left(bytes.size() / 2);  // cut inside the tag
    bytes += QByteArray(100 + i % 50, '\xFF');
    if (i % 2 == 0) {
      testing::Id3v1Fields v1;
      v1.title = "v1 " + n;
      v1.comment = "c" + n;
      bytes += testing::Id3v1Trailer(v1);
    }
    WriteWholeFile(d.filePath(QStringLiteral("g%1/h%2/t%3.mp3").arg(i % 7).arg(i % 7 % 3).arg(i)), bytes);
  }
#ifdef Q_OS_LINUX
  const int descriptorsBefore = OpenDescriptors();
#endif
  for (const QString& root : {root_, QDir::toNativeSeparators(testing::Id3TestDataDir())}) {
    const auto run = [&](int workers) {
      log_.labels.clear();
      BuildSettings s = Settings();
      s.Folder = root;
      s.Workers = workers;
      s.Full = true;  // each run reads every file, whatever the last one left
      const BuildOutcome outcome = BuildDatabase(s);
      return BuildResult{outcome, ReadWholeFile(db_), log_.labels};
    };
    const BuildResult one = run(1);
    ASSERT_EQ(one.outcome, BuildOutcome::Completed);
    ASSERT_GT(one.database.count("\r\n"), 50);
    for (const int workers : {2, 3, 8, 0}) {
      const BuildResult many = run(workers);
      EXPECT_EQ(many.outcome, BuildOutcome::Completed);
      EXPECT_TRUE(many.database == one.database) << workers << " threads over " << root.toStdString();
      EXPECT_EQ(many.labels, one.labels) << workers;
    }
  }
#ifdef Q_OS_LINUX
  // Neither the files nor the folders the threads held stay open after a build.
  EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
#endif
}

TEST_F(Build, ShowsThePhasesAndEveryFile) {
  MakeTree(3);
  const QStringList order = WalkOrder();
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  EXPECT_EQ(log_.events, (QStringList{QStringLiteral("caption フォルダの情報を取得中"),
                                      QStringLiteral("show"),
                                      QStringLiteral("caption ID3タグ情報を取得中"),
                                      QStringLiteral("hide")}));
  QStringList fileLabels;
  for (const QString& l : log_.labels)
    if (!l.endsWith(QStringLiteral(" の中を検索中..."))) fileLabels << l;
  QStringList expected;
  for (const QString& p : order) expected << p + QStringLiteral("を調べています");
  EXPECT_EQ(fileLabels, expected);
  // One pass per folder (root, A, A/deep, B) and one per file.
  EXPECT_EQ(passes_, 4 + 3);
  // The bar: nothing known during the walk, then file j of 3.
  ASSERT_EQ(log_.progress.size(), 4u);
  EXPECT_EQ(log_.progress[0], std::make_pair(qint64(0), qint64(0)));
  EXPECT_EQ(log_.progress[3], std::make_pair(qint64(3), qint64(3)));
}

// At the window's pace the tag phase makes its first pass at once and then one per interval;
// a minute is never reached here. Cancel is still read before every file.
TEST_F(Build, PacedPassesShowTheFirstFileAndCancelIsReadBeforeEveryFile) {
  MakeTree(25);
  const QStringList order = WalkOrder();
  BuildSettings everyFile = Settings();
  ASSERT_EQ(BuildDatabase(everyFile), BuildOutcome::Completed);
  const QByteArray database = ReadWholeFile(db_);
  ASSERT_EQ(Lines(db_).size(), 25);

  QFile::remove(db_);
  log_.labels.clear();
  log_.progress.clear();
  passes_ = 0;
  BuildSettings paced = Settings();
  paced.EventIntervalMs = 60000;
  ASSERT_EQ(BuildDatabase(paced), BuildOutcome::Completed);
  EXPECT_EQ(ReadWholeFile(db_), database);
  EXPECT_EQ(passes_, 4 + 1);  // the folders, then the first file
  QStringList fileLabels;
  for (const QString& l : log_.labels)
    if (l.endsWith(dbtexts::TagLabelSuffix())) fileLabels << l;
  EXPECT_EQ(fileLabels, QStringList{order.value(0) + dbtexts::TagLabelSuffix()});
  ASSERT_FALSE(log_.progress.empty());
  EXPECT_EQ(log_.progress.back(), std::make_pair(qint64(1), qint64(25)));

  // Cancel arriving between passes (here once the first batch is written; norvik-cli's
  // Ctrl+C sets it from its signal handler) stops the build at the next file.
  const QByteArray before = "old\t\t\t\t/old.mp3\r\n";
  WriteWholeFile(db_, before);
  int written = 0;
  CancelToken interrupt;
  paced.Cancel = &interrupt;
  paced.OnBytesWritten = [&](QByteArrayView bytes) {
    written += int(bytes.count("\r\n"));
    interrupt.Cancel();
  };
  EXPECT_EQ(BuildDatabase(paced), BuildOutcome::CancelledInTags);
  EXPECT_EQ(written, 10);
  EXPECT_EQ(ReadWholeFile(db_), before);
  EXPECT_EQ(Beside(), QStringList());
}

TEST(EventPacer, DueFirstThenOncePerInterval) {
  EventPacer everyItem(0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(everyItem.Due());
    everyItem.Passed();
  }
  EventPacer slow(60000);
  EXPECT_TRUE(slow.Due());
  EXPECT_TRUE(slow.Due()) << "due until a pass is made";
  slow.Passed();
  for (int i = 0; i < 2 * EventPacer::kClockStride; ++i)
    EXPECT_FALSE(slow.Due()) << "not due again within the interval, call " << i;
  EventPacer quick(20);
  quick.Passed();
  EXPECT_TRUE(testing::WaitFor([&] { return quick.Due(); })) << "due once the interval is over";
  for (int i = 0; i < 2 * EventPacer::kClockStride; ++i)
    EXPECT_TRUE(quick.Due()) << "due until a pass is made, call " << i;
}

TEST_F(Build, AnEmptyTreeLeavesAnEmptyDatabaseAndCompletes) {
  WriteWholeFile(db_, "old line\r\n");
  QDir(music_.path()).mkpath(QStringLiteral("nothing/here"));
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  EXPECT_TRUE(QFileInfo::exists(db_));
  EXPECT_EQ(ReadWholeFile(db_), QByteArray());
}

TEST_F(Build, CancelDuringTheWalkLeavesTheDatabaseAsItWas) {
  MakeTree(25);
  const QByteArray before = QByteArray("old\tdata\t\t\t/x.mp3\r\n\xE3\x81\x82 tail");
  WriteWholeFile(db_, before);
  onPass_ = [&] {
    if (passes_ == 2) CancelRunningBuild();  // at the second folder, as the window's Cancel
  };
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::CancelledInWalk);
  EXPECT_EQ(ReadWholeFile(db_), before);
  EXPECT_EQ(Announced(), 0);
  EXPECT_FALSE(log_.visible);
  EXPECT_EQ(discards_, 1);
  EXPECT_FALSE(log_.events.contains(QStringLiteral("caption ID3タグ情報を取得中")));
}

TEST_F(Build, CancelInTheTagPhaseKeepsTheOldDatabaseThenABuildRunsNormally) {
  MakeTree(25);
  const QByteArray before = QByteArray("old\tdata\t\t\t/x.mp3\r\n\xE3\x81\x82 tail");
  for (const bool hadDatabase : {true, false}) {
    if (hadDatabase) WriteWholeFile(db_, before);
    else QFile::remove(db_);
    log_.labels.clear();
    // Cancel pressed while the 23rd file is announced, two batches already written.
    int written = 0;
    BuildSettings s = Settings();
    s.OnBytesWritten = [&](QByteArrayView bytes) { written += int(bytes.count("\r\n")); };
    onPass_ = [&] {
      if (Announced() == 23) CancelRunningBuild();
    };
    EXPECT_EQ(BuildDatabase(s), BuildOutcome::CancelledInTags);
    EXPECT_EQ(written, 20);
    if (hadDatabase) EXPECT_EQ(ReadWholeFile(db_), before);
    else EXPECT_FALSE(QFileInfo::exists(db_));
    EXPECT_EQ(Beside(), QStringList()) << "the temporary file is removed";
    EXPECT_FALSE(log_.visible);
  }
  EXPECT_EQ(discards_, 2);

  // The next build has a token of its own and runs to its end; a Cancel after the build
  // reaches none.
  onPass_ = nullptr;
  CancelRunningBuild();
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  EXPECT_EQ(Lines(db_).size(), 25);
  EXPECT_EQ(discards_, 3);
}

// With a walk lead of 4 over the tree of 25 files (root 7, A 6, A/deep 6, B 6 in walk
// order), lines are written while the walk goes on: after each folder the oldest lines
// until 4 files wait (3, then 6, 6 and 6), the two full batches of ten handed on under the
// walk's caption, the last 4 in the tag phase. The database, the labels and the passes are
// the same on every number of workers, and the database is the one a build that writes
// nothing during its walk gives.
TEST_F(Build, LinesWrittenWhileTheWalkGoesOnGiveTheSameDatabase) {
  MakeTree(25);
  const QStringList order = WalkOrder();
  ASSERT_EQ(order.size(), 25);
  ASSERT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  const QByteArray reference = ReadWholeFile(db_);
  ASSERT_EQ(Lines(db_).size(), 25);
  QStringList lastFour;
  for (qsizetype i = 21; i < 25; ++i) lastFour << order[i] + dbtexts::TagLabelSuffix();

  QStringList labelsOfOne;
  for (const int workers : {1, 2, 4}) {
    SCOPED_TRACE(workers);
    QFile::remove(db_);
    log_ = Log();
    passes_ = 0;
    BuildSettings s = Settings();
    s.Full = true;
    s.Workers = workers;
    s.WalkLead = 4;
    int inWalk = 0, inTags = 0;
    s.OnBytesWritten = [&](QByteArrayView bytes) {
      const bool walking = !log_.events.contains(QStringLiteral("caption ID3タグ情報を取得中"));
      (walking ? inWalk : inTags) += int(bytes.count("\r\n"));
    };
    ASSERT_EQ(BuildDatabase(s), BuildOutcome::Completed);
    EXPECT_TRUE(ReadWholeFile(db_) == reference);
    EXPECT_EQ(inWalk, 20);
    EXPECT_EQ(inTags, 5);
    // The walk's labels as ever, every folder's; file labels only for the files read after it.
    QStringList fileLabels, folderLabels;
    for (const QString& l : log_.labels)
      (l.endsWith(dbtexts::TagLabelSuffix()) ? fileLabels : folderLabels) << l;
    EXPECT_EQ(folderLabels.size(), 4);
    EXPECT_EQ(fileLabels, lastFour);
    EXPECT_TRUE(log_.labels.mid(0, 4) == folderLabels) << "no file label during the walk";
    EXPECT_EQ(passes_, 4 + 25) << "every folder and every file its pass";
    // The bar begins once every file is found, counting the lines written during the walk.
    ASSERT_EQ(log_.progress.size(), 5u);
    EXPECT_EQ(log_.progress[0], std::make_pair(qint64(0), qint64(0)));
    EXPECT_EQ(log_.progress[1], std::make_pair(qint64(22), qint64(25)));
    EXPECT_EQ(log_.progress[4], std::make_pair(qint64(25), qint64(25)));
    if (workers == 1) labelsOfOne = log_.labels;
    else EXPECT_EQ(log_.labels, labelsOfOne);
    EXPECT_EQ(Beside(), QStringList());
  }
}

// A Cancel seen while lines are written during the walk ends the build as a Cancel in the
// walk: the old database stays, the temporary file goes, no file is announced.
TEST_F(Build, CancelWhileTheWalkWritesKeepsTheOldDatabase) {
  MakeTree(25);
  const QByteArray before = QByteArray("old\tdata\t\t\t/x.mp3\r\n");
  for (const int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    WriteWholeFile(db_, before);
    log_ = Log();
    passes_ = 0;
    discards_ = 0;
    int written = 0;
    BuildSettings s = Settings();
    s.Full = true;
    s.Workers = workers;
    s.WalkLead = 4;
    s.OnBytesWritten = [&](QByteArrayView bytes) { written += int(bytes.count("\r\n")); };
    // The root's pass, then three of its files' passes (written during the walk), then
    // folder A's pass and the first of its files'.
    onPass_ = [&] {
      if (passes_ == 1 + 3 + 1 + 1) CancelRunningBuild();
    };
    EXPECT_EQ(BuildDatabase(s), BuildOutcome::CancelledInWalk);
    EXPECT_EQ(ReadWholeFile(db_), before);
    EXPECT_EQ(Beside(), QStringList()) << "the temporary file is removed";
    EXPECT_EQ(written, 0) << "cancelled before the first batch was full";
    EXPECT_EQ(Announced(), 0);
    EXPECT_FALSE(log_.events.contains(QStringLiteral("caption ID3タグ情報を取得中")));
    EXPECT_FALSE(log_.visible);
    EXPECT_EQ(discards_, 1);
  }
}

TEST_F(Build, ADatabaseThatCannotBeWrittenIsReportedBeforeTheWalk) {
  MakeTree(4);
  const QString inMissingFolder = QDir::toNativeSeparators(program_.filePath(QStringLiteral("no/mp3db.txt")));
  const QString aFolder = QDir::toNativeSeparators(program_.path());
  // A file where the database's folder should be.
  WriteWholeFile(program_.filePath(QStringLiteral("plain")), "x");
  const QString underAFile = QDir::toNativeSeparators(program_.filePath(QStringLiteral("plain/mp3db.txt")));
  QStringList paths{inMissingFolder, aFolder, underAFile};
#ifndef Q_OS_WIN
  // A FIFO, and a link to one, are refused, never replaced by a plain file.
  const QString fifo = program_.filePath(QStringLiteral("fifo"));
  const QString linkToFifo = program_.filePath(QStringLiteral("link"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(fifo, linkToFifo));
  paths << fifo << linkToFifo;
#endif
  for (const QString& path : paths) {
    log_.events.clear();
    prompt_.inner.messages.clear();
    BuildSettings s = Settings();
    s.DatabasePath = path;
    EXPECT_EQ(BuildDatabase(s), BuildOutcome::OpenFailed) << path.toStdString();
    ASSERT_EQ(prompt_.inner.messages.size(), 1u);
    EXPECT_EQ(prompt_.inner.messages[0].text,
              QStringLiteral("データーベースファイルをオープンできません。"
                             "フォルダが書込み禁止になっていないか確認してください"));
    EXPECT_EQ(prompt_.inner.messages[0].buttons, PromptButtons::Ok);
    EXPECT_TRUE(prompt_.inner.messages[0].title.isEmpty());  // the application's title
    // Said at once: no progress window, no folder walked.
    EXPECT_EQ(log_.events, QStringList{QStringLiteral("message ")});
    EXPECT_TRUE(log_.labels.isEmpty());
    EXPECT_FALSE(log_.visible);
  }
  EXPECT_FALSE(QFileInfo::exists(inMissingFolder));
  EXPECT_TRUE(QFileInfo(aFolder).isDir());
#ifndef Q_OS_WIN
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(QFileInfo(linkToFifo).isSymLink());
  EXPECT_EQ(QDir(program_.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
            (QStringList{QStringLiteral("fifo"), QStringLiteral("link"), QStringLiteral("plain")}))
      << "no temporary file or lock is left";
#endif
  EXPECT_EQ(discards_, int(paths.size()));
  EXPECT_EQ(Announced(), 0);
}

#ifdef Q_OS_LINUX
// What a build in a child process reported through its pipe.
struct ChildBuild {
  int outcome = -1;
  int announced = -1;
  QString message;
};

// Runs BuildDatabase in a child process whose files may grow to at most limit bytes
// (support/filesizelimit.h: a write past it fails the way a full disk fails).
ChildBuild BuildWithFileSizeLimit(const std::function<BuildOutcome()>& build,
                                  const std::function<int()>& announced,
                                  const testing::ScriptedPrompt& prompt, qint64 limit) {
  const QByteArray report = testing::RunWithFileSizeLimit(limit, [&] {
    const int outcome = int(build());
    QByteArray r = QByteArray::number(outcome) + '\n' + QByteArray::number(announced()) + '\n';
    if (!prompt.messages.empty()) r += prompt.messages.back().text.toUtf8();
    return r;
  });
  const QList<QByteArray> parts = report.split('\n');
  ChildBuild result;
  if (parts.size() < 3) {
    result.message = QString::fromUtf8(report);  // what went wrong with the child
    return result;
  }
  result.outcome = parts[0].toInt();
  result.announced = parts[1].toInt();
  result.message = QString::fromUtf8(report.mid(parts[0].size() + parts[1].size() + 2));
  return result;
}

TEST_F(Build, AFailedWriteStopsTheBuildAndKeepsTheOldDatabase) {
  // An old database of 500 rows, larger than the limit the new one meets.
  QByteArray before;
  for (int i = 0; i < 500; ++i) before += "Old " + QByteArray::number(i) + "\t\t\t\t/old/" + QByteArray::number(i) + ".mp3\r\n";
  for (int count : {25, 5}) {  // a full batch first, or only the final partial one
    QTemporaryDir tree;
    root_ = QDir::toNativeSeparators(tree.path());
    for (int i = 0; i < count; ++i)
      WriteWholeFile(tree.filePath(QStringLiteral("t%1.mp3").arg(i)), TrackBytes("t"));
    WriteWholeFile(db_, before);
    log_.labels.clear();
    prompt_.inner.messages.clear();
    const BuildSettings s = Settings();
    // The first batch's lines cross the limit part way.
    const ChildBuild child = BuildWithFileSizeLimit([&] { return BuildDatabase(s); },
                                                    [&] { return Announced(); }, prompt_.inner, 40);
    EXPECT_EQ(child.outcome, int(BuildOutcome::WriteFailed)) << count;
    // The cause the system gave, not a bare "write error".
    EXPECT_EQ(child.message, QString::number(EFBIG) + u' ' + qt_error_string(EFBIG)) << count;
    EXPECT_EQ(child.announced, count == 25 ? 10 : 5);
    EXPECT_EQ(ReadWholeFile(db_), before) << count;
    EXPECT_EQ(Beside(), QStringList()) << "the temporary file is removed";
  }
}

// A write that fails while the walk goes on stops the walk at once: its box is shown, no
// folder after the one whose files were being written is named, and the old database stays.
TEST_F(Build, AFailedWriteDuringTheWalkStopsTheWalk) {
  MakeTree(25);
  const QByteArray before = "old\t\t\t\t/old.mp3\r\n";
  for (const int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    WriteWholeFile(db_, before);
    log_ = Log();
    prompt_.inner.messages.clear();
    BuildSettings s = Settings();
    s.Full = true;
    s.Workers = workers;
    s.WalkLead = 4;
    // The first batch of ten is full while folder A/deep's files are written (3 after the
    // root, 6 after A, then 6 after A/deep).
    const ChildBuild child = BuildWithFileSizeLimit(
        [&] { return BuildDatabase(s); }, [&] { return int(log_.labels.size()); }, prompt_.inner,
        40);
    EXPECT_EQ(child.outcome, int(BuildOutcome::WriteFailed));
    EXPECT_EQ(child.message, QString::number(EFBIG) + u' ' + qt_error_string(EFBIG));
    EXPECT_EQ(child.announced, 3) << "the root, A and A/deep named, not B";
    EXPECT_EQ(ReadWholeFile(db_), before);
    EXPECT_EQ(Beside(), QStringList()) << "the temporary file is removed";
  }
}

// At the window's pace only the batch after an event pass is flushed; the others go out
// when the file's buffer fills or at the end. A failed write fails the build all the same,
// with the system's cause, and the old database stays.
TEST_F(Build, AFailedWriteStopsAPacedBuildToo) {
  MakeTree(25);
  ASSERT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  const QList<QByteArray> lines = Lines(db_);
  ASSERT_EQ(lines.size(), 25);
  qint64 firstBatch = 0;
  for (int i = 0; i < 10; ++i) firstBatch += lines[i].size() + 2;
  const QByteArray before = "old\t\t\t\t/old.mp3\r\n";
  // Inside the first batch, which follows the first pass; inside the second, which is
  // written without a flush.
  for (const qint64 limit : {qint64(40), firstBatch + 40}) {
    WriteWholeFile(db_, before);
    BuildSettings paced = Settings();
    paced.EventIntervalMs = 60000;
    const ChildBuild child = BuildWithFileSizeLimit([&] { return BuildDatabase(paced); },
                                                    [&] { return Announced(); }, prompt_.inner,
                                                    limit);
    EXPECT_EQ(child.outcome, int(BuildOutcome::WriteFailed)) << limit;
    EXPECT_EQ(child.message, QString::number(EFBIG) + u' ' + qt_error_string(EFBIG)) << limit;
    EXPECT_EQ(ReadWholeFile(db_), before) << limit;
    EXPECT_EQ(Beside(), QStringList()) << "the temporary file is removed";
  }
}

TEST_F(Build, ABuildWithinTheLimitCompletes) {
  // The same child with room enough: the limit itself does not fail a build.
  MakeTree(25);
  const BuildSettings s = Settings();
  const ChildBuild child = BuildWithFileSizeLimit([&] { return BuildDatabase(s); },
                                                  [&] { return Announced(); }, prompt_.inner,
                                                  1 << 20);
  EXPECT_EQ(child.outcome, int(BuildOutcome::Completed)) << child.message.toStdString();
  EXPECT_EQ(Lines(db_).size(), 25);
}

TEST_F(Build, AFailedUpdateKeepsTheOldDatabaseAndItsIndex) {
  MakeTree(25);
  testing::WaitForTheFileClockToPass(music_.path());
  ASSERT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  const QString index = QDir::toNativeSeparators(program_.filePath(QStringLiteral("mp3db.idx")));
  const QByteArray database = ReadWholeFile(db_);
  const QByteArray indexBytes = ReadWholeFile(index);
  ASSERT_FALSE(indexBytes.isEmpty());
  WriteWholeFile(music_.filePath(QStringLiteral("t000.mp3")), TrackBytes("Changed"));
  testing::WaitForTheFileClockToPass(music_.path());
  for (const qint64 limit : {qint64(40), qint64(database.size() - 40)}) {
    const BuildSettings s = Settings();
    const ChildBuild child = BuildWithFileSizeLimit([&] { return BuildDatabase(s); },
                                                    [&] { return Announced(); }, prompt_.inner, limit);
    EXPECT_EQ(child.outcome, int(BuildOutcome::WriteFailed)) << limit;
    EXPECT_EQ(ReadWholeFile(db_), database) << limit;
    EXPECT_EQ(ReadWholeFile(index), indexBytes) << limit;
    EXPECT_EQ(Beside(), QStringList()) << "the temporary files are removed";
  }
  // Still the database's index: the next update reads the changed file alone.
  BuildSettings s = Settings();
  BuildTally tally;
  s.Tally = &tally;
  ASSERT_EQ(BuildDatabase(s), BuildOutcome::Completed);
  EXPECT_TRUE(tally.Updated);
  EXPECT_EQ(tally.Read, 1);
  EXPECT_TRUE(ReadWholeFile(db_).contains("\nChanged\t") || ReadWholeFile(db_).startsWith("Changed\t"));
}
#endif

#ifndef Q_OS_WIN
TEST_F(Build, NamesThatCannotBeKeptAreShownInOneBoxAfterTheBuild) {
  MakeTree(4);
  // Twelve Shift-JIS track names (曲01.mp3 ...) beside the good tracks.
  const QByteArray root = QFile::encodeName(music_.path());
  QStringList shown;
  for (int i = 1; i <= 12; ++i) {
    const QByteArray digits = QByteArray::number(i).rightJustified(2, '0');
    const QByteArray name = root + "/\x8B\xC8" + digits + ".mp3";
    FILE* raw = std::fopen(name.constData(), "wb");  // by its bytes: as text it would change
    ASSERT_NE(raw, nullptr);
    const QByteArray bytes = TrackBytes("lost");
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), raw);
    std::fclose(raw);
  }
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  EXPECT_EQ(Lines(db_).size(), 4) << "the rest is indexed";
  ASSERT_EQ(prompt_.inner.messages.size(), 1u);
  const QString text = prompt_.inner.messages[0].text;
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines.value(0), QStringLiteral("次の 12 件は名前を扱えないため、データベースに入っていません:"));
  int listed = 0;
  for (const QString& l : lines) {
    if (l.startsWith(root_ + kSep + QStringLiteral("\\x8B\\xC8")) && l.endsWith(QStringLiteral(".mp3"))) ++listed;
  }
  EXPECT_EQ(listed, 10) << text.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("ほか 2 件"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("convmv -r -f cp932 -t utf-8 --notest"))) << text.toStdString();
  // The box comes after the window is hidden.
  EXPECT_EQ(log_.events.mid(log_.events.size() - 2),
            (QStringList{QStringLiteral("hide"), QStringLiteral("message ")}));
  EXPECT_EQ(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), music_.path()}), 0);
}
#endif

TEST_F(Build, WalkErrorsAskRetryOrCancel) {
  MakeTree(8);
  const QByteArray before = "before\r\n";
  WriteWholeFile(db_, before);
  // A lister whose folder "A" cannot be listed (as root, permission bits stop nothing).
  class FailsOnA final : public FolderLister {
   public:
    std::unique_ptr<FolderLister> real = MakePlatformLister();
    bool Open(const QString& folder, FolderIdentity& id, ListerError& error) override {
      if (folder.endsWith(kSep + QStringLiteral("A") + kSep)) {
        error = ListerError{EACCES, PlatformErrorText(EACCES), false};
        return false;
      }
      return real->Open(folder, id, error);
    }
    bool Next(ListedEntry& e, ListerError& error) override { return real->Next(e, error); }
    bool ReadModified(QDateTime& m, ListerError& error) override {
      return real->ReadModified(m, error);
    }
    void Close() override { real->Close(); }
  } lister;

  // Retry: the folder is left out, the build goes on.
  prompt_.inner.answers = {PromptAnswer::Retry};
  BuildSettings s = Settings();
  s.Lister = &lister;
  EXPECT_EQ(BuildDatabase(s), BuildOutcome::Completed);
  ASSERT_EQ(prompt_.inner.messages.size(), 1u);
  const testing::AskedMessage& box = prompt_.inner.messages[0];
  EXPECT_EQ(box.title, QStringLiteral("Err_GetFileList"));
  EXPECT_EQ(box.buttons, PromptButtons::RetryCancel);
  EXPECT_EQ(box.text, QStringLiteral("Norvikにてエラーが発生しました\r\n") +
                          QString::number(EACCES) + u':' + PlatformErrorText(EACCES) +
                          QStringLiteral("\r\n検索Path= ") + root_ + kSep + QStringLiteral("A") +
                          kSep + QStringLiteral("\r\nFileName= \r\nこのままプログラムを実行してみますか？"));
  EXPECT_EQ(Lines(db_).size(), 4);  // the root's and B's files; A and A/deep are missing
  EXPECT_EQ(terminations_, 0);

  // Cancel: the program ends at once; here the seam records it, and nothing is written.
  WriteWholeFile(db_, before);
  prompt_.inner.answers = {PromptAnswer::Cancel};
  EXPECT_EQ(BuildDatabase(s), BuildOutcome::Terminated);
  EXPECT_EQ(terminations_, 1);
  EXPECT_EQ(ReadWholeFile(db_), before);
  EXPECT_EQ(Announced(), 4);  // from the first build only
}

TEST_F(Build, ASecondBuildIsRefusedWhileOneRuns) {
  MakeTree(3);
  std::vector<bool> signalled;
  const QMetaObject::Connection connection = QObject::connect(
      &BuildActivity::Instance(), &BuildActivity::RunningChanged,
      [&](bool running) { signalled.push_back(running); });
  std::vector<BuildOutcome> inner;
  bool runningInside = false;
  onPass_ = [&] {
    runningInside = IsBuildRunning();
    if (inner.empty()) {
      inner.push_back(BuildDatabase(Settings()));
      const auto command = RunBuildCommand(Settings(), nullptr, nullptr);
      inner.push_back(command.value_or(BuildOutcome::Completed));
    }
  };
  EXPECT_FALSE(IsBuildRunning());
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  EXPECT_TRUE(runningInside);
  EXPECT_EQ(inner, (std::vector<BuildOutcome>{BuildOutcome::AlreadyRunning,
                                              BuildOutcome::AlreadyRunning}));
  EXPECT_TRUE(prompt_.inner.messages.empty());  // the refused command asked nothing
  EXPECT_FALSE(IsBuildRunning());
  QObject::disconnect(connection);
  EXPECT_EQ(signalled, (std::vector<bool>{true, false}));
  EXPECT_EQ(Lines(db_).size(), 3);
}

TEST_F(Build, ABuildIntoALockedDatabaseIsRefusedAtOnce) {
  MakeTree(3);
  const QByteArray before = "before\r\n";
  WriteWholeFile(db_, before);
  {
    // Another build holds the lock (here one of this process: its owner is alive).
    QLockFile other(db_ + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Locked);
    ASSERT_EQ(prompt_.inner.messages.size(), 1u);
    EXPECT_EQ(prompt_.inner.messages[0].text,
              QStringLiteral("データベースを作成中です。しばらくしてからもう一度お試しください"));
    EXPECT_EQ(prompt_.inner.messages[0].buttons, PromptButtons::Ok);
    EXPECT_EQ(passes_, 0) << "refused before the walk";
    EXPECT_EQ(log_.events, QStringList{QStringLiteral("message ")}) << "no window shown";
    EXPECT_EQ(ReadWholeFile(db_), before);
    // The menu command asks first, then is refused the same way.
    prompt_.inner.answers = {PromptAnswer::Ok};
    EXPECT_EQ(RunBuildCommand(Settings(), nullptr, nullptr), BuildOutcome::Locked);
  }
  // Released: the build runs.
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  EXPECT_EQ(Lines(db_).size(), 3);
}

#ifndef Q_OS_WIN
TEST_F(Build, ALockLeftByADeadProcessIsTakenOver) {
  MakeTree(3);
  const QString lockPath = db_ + QStringLiteral(".lock");
  const pid_t pid = ::fork();
  if (pid == 0) {
    QLockFile lock(lockPath);
    lock.tryLock(0);
    ::_exit(0);  // dies holding it: the lock file stays
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(QFileInfo::exists(lockPath));
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  EXPECT_EQ(Lines(db_).size(), 3);
  EXPECT_FALSE(QFileInfo::exists(lockPath));
}
#endif

// Builds back to back on several workers, each followed at once by another process taking
// the lock: nothing is refused, so the lock is released by the time a build returns.
TEST_F(Build, ABuildRightAfterAnotherIsNotRefused) {
  MakeTree(40);
  BuildSettings s = Settings();
  s.Workers = 4;
  for (int run = 0; run < 3; ++run) {
    ASSERT_EQ(BuildDatabase(s), BuildOutcome::Completed) << run;
    EXPECT_TRUE(prompt_.inner.messages.empty()) << run;
#ifndef Q_OS_WIN
    const pid_t pid = ::fork();
    if (pid == 0) {
      QLockFile lock(db_ + QStringLiteral(".lock"));
      const bool taken = lock.tryLock(0);
      lock.unlock();
      ::_exit(taken ? 0 : 1);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run << ": the lock was still held";
#endif
  }
  EXPECT_EQ(Lines(db_).size(), 40);
  EXPECT_EQ(Beside(), QStringList());
}

#ifdef Q_OS_LINUX
// The files one thread's descriptor table holds open, as the paths they name.
QStringList OpenInTask(const QString& task) {
  const QDir fds(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/fd"));
  QStringList paths;
  for (const QString& n : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
    paths << QFile::symLinkTarget(fds.filePath(n));
  return paths;
}

// Each tag-reading worker has a descriptor table of its own, which holds neither the
// build's lock nor its temporary file; the build's own thread holds both.
TEST_F(Build, EachTagWorkerHasADescriptorTableOfItsOwn) {
  // More files than the window holds (four batches per worker) and another batch for each
  // worker, so that every worker waits for the writer, which waits here at its first file.
  const int workers = 2;
  const int count = int(RecordPipeline::kBatch) * 6 * workers;
  MakeTree(count);
  const QString folder = QFileInfo(program_.path()).canonicalFilePath();
  const QString lock = folder + QStringLiteral("/mp3db.txt.lock");
  // The temporary file may have no name until it is complete ("#inode (deleted)").
  const QString inFolder = folder + QStringLiteral("/");
  BuildSettings s = Settings();
  s.Workers = workers;
  int own = -1;  // threads whose table holds neither
  bool callerHoldsBoth = false;
  onPass_ = [&] {
    if (own >= 0 || Announced() == 0) return;  // the first pass of the tag phase
    const QString caller = QString::number(::gettid());
    QDeadlineTimer deadline(20000);
    do {  // until every worker has started
      own = 0;
      const QStringList tasks =
          QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
      for (const QString& task : tasks) {
        const QStringList open = OpenInTask(task);
        const bool hasLock = open.contains(lock);
        const bool hasTemp = std::any_of(open.begin(), open.end(), [&](const QString& p) {
          return p.startsWith(inFolder) && p != lock;
        });
        if (task == caller) callerHoldsBoth = hasLock && hasTemp;
        else if (!hasLock && !hasTemp) ++own;
      }
      QThread::yieldCurrentThread();
    } while (own < workers && !deadline.hasExpired());
  };
  ASSERT_EQ(BuildDatabase(s), BuildOutcome::Completed);
  EXPECT_TRUE(callerHoldsBoth);
  EXPECT_EQ(own, workers) << "every worker, and no other thread";
  EXPECT_EQ(Lines(db_).size(), count);
}

// What the system says of the calling thread's credentials: its users, groups, capabilities
// and their flags (the lines of its status that tell them), and its keep-capabilities flag.
QStringList ThreadCredentials() {
  QFile status(QStringLiteral("/proc/thread-self/status"));
  if (!status.open(QIODevice::ReadOnly)) return {QStringLiteral("unreadable")};
  QStringList lines;
  for (const QByteArray& line : status.readAll().split('\n')) {
    for (const char* key : {"Uid:", "Gid:", "Groups:", "CapInh:", "CapPrm:", "CapEff:",
                            "CapBnd:", "CapAmb:", "NoNewPrivs:", "Seccomp:"}) {
      if (line.startsWith(key)) lines << QString::fromLatin1(line);
    }
  }
  lines << QStringLiteral("keep %1").arg(::prctl(PR_GET_KEEPCAPS, 0L, 0L, 0L, 0L));
  return lines;
}

// A tag-reading worker's own copy of the credentials changes nothing the thread may do,
// whichever way its keep-capabilities flag stood.
TEST(OwnCredentials, TheThreadKeepsItsUsersCapabilitiesAndFlags) {
  const int mine = ::prctl(PR_GET_KEEPCAPS, 0L, 0L, 0L, 0L);
  for (const unsigned long keep : {0UL, 1UL}) {
    QStringList before, after;
    bool taken = false;
    std::thread thread([&] {
      ASSERT_EQ(::prctl(PR_SET_KEEPCAPS, keep, 0L, 0L, 0L), 0);
      before = ThreadCredentials();
      taken = UseOwnCredentials();
      after = ThreadCredentials();
    });
    thread.join();
    EXPECT_TRUE(taken) << keep;
    EXPECT_GE(before.size(), 9) << before.join(u'|').toStdString();
    EXPECT_EQ(after, before) << keep;
    EXPECT_TRUE(before.contains(QStringLiteral("keep %1").arg(keep))) << keep;
  }
  // The flag was the thread's own: the test's thread still has its own.
  EXPECT_EQ(::prctl(PR_GET_KEEPCAPS, 0L, 0L, 0L, 0L), mine);
}
#endif

TEST_F(Build, LeftoverTemporaryFilesAreRemovedOnceTheLockIsHeld) {
  MakeTree(3);
  // What killed builds leave where the system has no unnamed temporary files: the
  // database's name, a dot and six letters. Everything else beside it stays.
  const QStringList leftovers{QStringLiteral("mp3db.txt.AbCdEf"), QStringLiteral("mp3db.txt.qwerty"),
                              QStringLiteral("mp3db.txt.ZZZZZZ")};
  QStringList kept{QStringLiteral("mp3db.txt.Ab1dEf"), QStringLiteral("mp3db.txt.AbCdE"),
                   QStringLiteral("mp3db.txt.AbCdEfG"), QStringLiteral("other.txt.AbCdEf"),
                   QStringLiteral("mp3db.txt.backup1"), QStringLiteral("mp3db.txtxAbCdEf"),
                   QStringLiteral("xmp3db.txt.AbCdEf"), QStringLiteral("mp3db.txt.\u00C4bCdEf")};
  for (const QString& name : leftovers + kept) WriteWholeFile(program_.filePath(name), "partial\r\n");
  ASSERT_TRUE(QDir(program_.path()).mkdir(QStringLiteral("mp3db.txt.Folder")));
#ifndef Q_OS_WIN
  // A link of that name is no temporary file: neither it nor its target goes.
  WriteWholeFile(music_.filePath(QStringLiteral("target")), "t");
  ASSERT_TRUE(QFile::link(music_.filePath(QStringLiteral("target")), program_.filePath(QStringLiteral("mp3db.txt.Linked"))));
  kept << QStringLiteral("mp3db.txt.Linked");
#endif
  kept.sort();
  {
    // While another build holds the lock nothing is removed: it may be writing one of them.
    QLockFile other(db_ + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Locked);
    for (const QString& name : leftovers) EXPECT_TRUE(QFileInfo::exists(program_.filePath(name))) << name.toStdString();
  }
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  EXPECT_EQ(Lines(db_).size(), 3);
  QStringList beside = Beside();
  beside.sort();
  EXPECT_EQ(beside, kept);
  EXPECT_TRUE(QFileInfo(program_.filePath(QStringLiteral("mp3db.txt.Folder"))).isDir());
  // A database whose name reads as a wildcard pattern has its own leftovers removed, and
  // only those.
  const QString odd = QDir::toNativeSeparators(program_.filePath(QStringLiteral("db[1].txt")));
  WriteWholeFile(odd + QStringLiteral(".QwErTy"), "partial\r\n");
  WriteWholeFile(program_.filePath(QStringLiteral("db1.txt.QwErTy")), "kept\r\n");
  BuildSettings s = Settings();
  s.DatabasePath = odd;
  EXPECT_EQ(BuildDatabase(s), BuildOutcome::Completed);
  EXPECT_FALSE(QFileInfo::exists(odd + QStringLiteral(".QwErTy")));
  EXPECT_TRUE(QFileInfo::exists(program_.filePath(QStringLiteral("db1.txt.QwErTy"))));
#ifndef Q_OS_WIN
  EXPECT_TRUE(QFileInfo::exists(music_.filePath(QStringLiteral("target"))));
#endif
}

TEST_F(Build, ATokenSetBeforeTheBuildCancelsItAndTheWindowsCancelSetsTheGivenToken) {
  // norvik-cli's Ctrl+C handler may set its token before the build starts; that request
  // stands.
  MakeTree(5);
  const QByteArray before = "before\r\n";
  WriteWholeFile(db_, before);
  BuildSettings s = Settings();
  CancelToken early;
  early.Cancel();
  s.Cancel = &early;
  EXPECT_EQ(BuildDatabase(s), BuildOutcome::CancelledInWalk);
  EXPECT_EQ(ReadWholeFile(db_), before);
  EXPECT_EQ(Announced(), 0);
  // A given token is the running build's: the window's Cancel sets it (the search pass
  // sees so that the build it started was cancelled), and no other.
  CancelToken given;
  s.Cancel = &given;
  onPass_ = [&] {
    if (passes_ == 2) CancelRunningBuild();
  };
  EXPECT_EQ(BuildDatabase(s), BuildOutcome::CancelledInWalk);
  EXPECT_TRUE(given.Cancelled());
  EXPECT_TRUE(early.Cancelled());
  EXPECT_EQ(ReadWholeFile(db_), before);
  // Without a token the build has its own, which nothing set before it began.
  onPass_ = nullptr;
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  EXPECT_EQ(Lines(db_).size(), 5);
}

// Removes files when the tag phase begins: after the walk found them, before they are read.
class RemovesFilesAtTheTagPhase final : public ProgressView {
 public:
  QStringList paths;
  void Show() override {}
  void Hide() override {}
  void SetCaption(const QString& caption) override {
    if (caption != dbtexts::TagCaption()) return;
    for (const QString& p : paths) EXPECT_TRUE(QFile::remove(p)) << p.toStdString();
  }
  void SetLabel(const QString&) override {}
  void SetProgress(qint64, qint64) override {}
};

TEST_F(Build, FilesThatVanishAfterTheWalkAreLeftOutAndReported) {
  MakeTree(25);
  const QStringList order = WalkOrder();
  ASSERT_EQ(order.size(), 25);
  // The first, one in the middle of a batch, and the last.
  const QStringList gone{order[0], order[13], order[24]};
  for (const int workers : {1, 4}) {
    RemovesFilesAtTheTagPhase view;
    view.paths = gone;
    for (const QString& p : gone) WriteWholeFile(p, TrackBytes("back"));
    std::vector<SkippedName> reported;
    qint64 written = 0;
    BuildSettings s = Settings();
    s.View = &view;
    s.Workers = workers;
    s.OnSkippedNames = [&](const std::vector<SkippedName>& skipped) { reported = skipped; };
    s.OnBytesWritten = [&](QByteArrayView bytes) { written += bytes.count("\r\n"); };
    ASSERT_EQ(BuildDatabase(s), BuildOutcome::Completed) << workers;
    // No row of empty fields for them; the rest in walk order.
    const QList<QByteArray> lines = Lines(db_);
    QStringList paths;
    for (const QByteArray& l : lines) {
      const QList<QByteArray> fields = l.split('\t');
      ASSERT_EQ(fields.size(), 5);
      EXPECT_FALSE(fields[0].isEmpty()) << l.constData();
      paths << QString::fromUtf8(fields[4]);
    }
    QStringList expected = order;
    for (const QString& p : gone) expected.removeAll(p);
    EXPECT_EQ(paths, expected) << workers;
    EXPECT_EQ(written, 22);
    ASSERT_EQ(reported.size(), 3u) << workers;
    for (std::size_t i = 0; i < reported.size(); ++i) {
      EXPECT_EQ(reported[i].Path, gone[qsizetype(i)]);
      EXPECT_EQ(reported[i].Reason, UnusableReason::Unreadable);
    }
  }
  // The window's box says so, under a heading of its own. Every file is read: an update
  // would copy the old line of a file that is unchanged as the walk saw it (on Windows the
  // walk's listing gives the facts it compares, and nothing asks the file again).
  RemovesFilesAtTheTagPhase view;
  view.paths = {order[5]};
  BuildSettings s = Settings();
  s.View = &view;
  s.Full = true;
  ASSERT_EQ(BuildDatabase(s), BuildOutcome::Completed);
  ASSERT_EQ(prompt_.inner.messages.size(), 1u);
  EXPECT_EQ(prompt_.inner.messages[0].text,
            QStringLiteral("次の 1 件は開けないか読み込めなかったため、データベースに入っていません:\r\n") +
                order[5] + QStringLiteral("\r\n"));
  EXPECT_EQ(prompt_.inner.messages[0].icon, PromptIcon::Warning);
}

TEST(SkippedNamesMessage, NamesAndUnreadableFilesEachUnderTheirHeading) {
  std::vector<SkippedName> skipped;
  for (int i = 0; i < 11; ++i)
    skipped.push_back(SkippedName{QStringLiteral("/m/n%1.mp3").arg(i), UnusableReason::NotUtf8});
  skipped.push_back(SkippedName{QStringLiteral("/m/a\\x0Ab.mp3"), UnusableReason::LineBreakOrTab});
  skipped.push_back(SkippedName{QStringLiteral("/m/gone.mp3"), UnusableReason::Unreadable});
  const QString text = SkippedNamesMessage(skipped);
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 16);
  EXPECT_EQ(lines[0], QStringLiteral("次の 12 件は名前を扱えないため、データベースに入っていません:"));
  EXPECT_EQ(lines.mid(1, 10).first(), QStringLiteral("/m/n0.mp3"));
  EXPECT_EQ(lines[10], QStringLiteral("/m/n9.mp3"));
  EXPECT_EQ(lines[11], QStringLiteral("ほか 2 件"));
  EXPECT_EQ(lines[12], QString());
  EXPECT_EQ(lines[13], QStringLiteral("次の 1 件は開けないか読み込めなかったため、データベースに入っていません:"));
  EXPECT_EQ(lines[14], QStringLiteral("/m/gone.mp3"));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\n\r\n") + UnusableNameHint() + QStringLiteral("\r\n")));
  EXPECT_EQ(lines.back(), QStringLiteral("改行やタブを含む名前は、名前を変えると読み込めます。"));
  // Without a line break among them, no word about line breaks.
  skipped.erase(skipped.begin() + 11);
  EXPECT_FALSE(SkippedNamesMessage(skipped).contains(QStringLiteral("改行")));
}

TEST_F(Build, MenuCommandAsksFirst) {
  MakeTree(3);
  const QByteArray before = "before\r\n";
  WriteWholeFile(db_, before);
  QStringList hooks;
  const auto busy = [&](bool on) { hooks << (on ? QStringLiteral("busy") : QStringLiteral("normal")); };
  const auto repaint = [&] { hooks << QStringLiteral("repaint"); };

  prompt_.inner.answers = {PromptAnswer::Cancel};
  EXPECT_FALSE(RunBuildCommand(Settings(), busy, repaint).has_value());
  EXPECT_EQ(hooks, (QStringList{QStringLiteral("busy"), QStringLiteral("normal")}));
  EXPECT_EQ(ReadWholeFile(db_), before);
  EXPECT_EQ(passes_, 0);
  ASSERT_EQ(prompt_.inner.messages.size(), 1u);
  EXPECT_EQ(prompt_.inner.messages[0].title, QStringLiteral("データベース作成"));
  EXPECT_EQ(prompt_.inner.messages[0].text, QStringLiteral("データベースを作成更新します。よろしいですか?"));
  EXPECT_EQ(prompt_.inner.messages[0].buttons, PromptButtons::OkCancel);

  hooks.clear();
  prompt_.inner.answers = {PromptAnswer::Ok};
  EXPECT_EQ(RunBuildCommand(Settings(), busy, repaint), BuildOutcome::Completed);
  EXPECT_EQ(hooks, (QStringList{QStringLiteral("busy"), QStringLiteral("repaint"),
                                QStringLiteral("normal")}));
  EXPECT_EQ(Lines(db_).size(), 3);
}

TEST_F(Build, WithoutSubFoldersOnlyTheStartFolderIsRead) {
  MakeTree(8);
  BuildSettings s = Settings();
  s.SubFolders = SubFolderState::Clear;
  EXPECT_EQ(BuildDatabase(s), BuildOutcome::Completed);
  const QList<QByteArray> lines = Lines(db_);
  ASSERT_EQ(lines.size(), 2);
  for (const QByteArray& l : lines)
    EXPECT_EQ(QFileInfo(QString::fromUtf8(l.split('\t').value(4))).absolutePath(),
              QFileInfo(music_.path()).absoluteFilePath());
}

}  // namespace
}  // namespace norvik
