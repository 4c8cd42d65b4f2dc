// The folder walk over a real temporary tree: order, extensions, hidden entries, links and
// loops, cancel, and the error paths (reached through a lister that fails on purpose).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "common/pathstyle.h"
#include "common/programfolder.h"
#include "common/canceltoken.h"
#include "db/folderlister.h"
#include "db/folderwalk.h"
#include "support/files.h"
#include "support/files.h"
#include "support/scriptedprompt.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace norvik {
namespace {

using testing::WriteWholeFile;

const QString kSep = QString(PathSeparator());

// Records what the walk shows.
class LabelRecorder final : public ProgressView {
 public:
  QStringList labels;
  void Show() override {}
  void Hide() override {}
  void SetCaption(const QString&) override {}
  void SetLabel(const QString& text) override { labels << text; }
  void SetProgress(qint64, qint64) override {}
};

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// The entries of one folder in the order the file system lists them.
QStringList FileSystemOrder(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// The entries of one folder in the order the walk takes them: NTFS name order, which for
// the ASCII names of these trees is by the names in capitals, then by the names themselves.
QStringList Listed(const QString& folder) {
  QStringList names = FileSystemOrder(folder);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const QString ua = a.toUpper(), ub = b.toUpper();
    return ua != ub ? ua < ub : a < b;
  });
  return names;
}

// Folders listed ahead of the walk on threads threads (0: none).
void ListAhead(WalkContext& context, int threads) {
  context.ListingThreads = threads;
  context.MakeLister = MakePlatformLister;
}

// The .mp3 files the walk finds below folder (sub-folders included), in walk order,
// listing ahead on threads threads (0: none).
std::vector<FileEntry> WalkedFiles(const QString& folder, WalkContext& context, int threads) {
  ListAhead(context, threads);
  std::vector<FileEntry> files;
  GetFileList(Native(folder), files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context);
  return files;
}

// Their paths.
QStringList WalkedPaths(const QString& folder, WalkContext& context, int threads) {
  QStringList paths;
  for (const FileEntry& e : WalkedFiles(folder, context, threads)) paths << e.Path;
  return paths;
}

// A tree with every kind of entry the walk meets:
//   a.mp3 B.MP3 c.Mp3 notes.txt mp3 .hidden.mp3
//   x.mp3/inner.mp3         a folder named like a track
//   .hiddendir/h.mp3        inside a hidden folder
//   sub1/s1.mp3 sub1/deeper/d.mp3
//   sub2/s2.mp3 sub2/loop -> root, sub2/flink.mp3 -> ../a.mp3 (links, not on Windows)
//
// Each case runs with every folder listed by the walk's own lister (0) and with folders
// listed ahead on 4 threads: the walk must give the same either way.
class WalkTree : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = Native(dir_.path());
    QDir d(dir_.path());
    for (const char* sub : {"x.mp3", ".hiddendir", "sub1", "sub1/deeper", "sub2"})
      ASSERT_TRUE(d.mkpath(QString::fromLatin1(sub)));
    for (const char* f : {"a.mp3", "B.MP3", "c.Mp3", "notes.txt", "mp3", ".hidden.mp3",
                          "x.mp3/inner.mp3", ".hiddendir/h.mp3", "sub1/s1.mp3",
                          "sub1/deeper/d.mp3", "sub2/s2.mp3"})
      WriteWholeFile(d.filePath(QString::fromLatin1(f)), "x");
#ifndef Q_OS_WIN
    ASSERT_TRUE(QFile::link(dir_.path(), d.filePath(QStringLiteral("sub2/loop"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../a.mp3"), d.filePath(QStringLiteral("sub2/flink.mp3"))));
#endif
  }

  QString P(const QString& relative) const { return root_ + kSep + Native(relative); }

  // The files the walk must give for folder, by the rule "own files in name order, then
  // each sub-folder in name order"; the loop link is the one folder not entered.
  QStringList Expected(const QString& folder, bool recurse) const {
    QStringList own, result;
    QStringList subs;
    for (const QString& name : Listed(folder)) {
      const QFileInfo info(folder + kSep + name);
      if (info.isDir()) {
        if (name != QLatin1String("loop")) subs << folder + kSep + name;
      } else if (name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)) {
        own << folder + kSep + name;
      }
    }
    result = own;
    if (recurse) {
      for (const QString& s : subs) result += Expected(s, true);
    }
    return result;
  }

  QStringList Walk(const QString& start, SubFolderState subFolders, const QStringList& extensions,
                   WalkContext* contextOut = nullptr) {
    auto lister = MakePlatformLister();
    WalkContext context{*lister, view_, [this] { ++eventPasses_; }, nullptr};
    ListAhead(context, GetParam());
    std::vector<FileEntry> files;
    result_ = GetFileList(start, files, extensions, subFolders, context);
    if (contextOut != nullptr) contextOut->Terminated = context.Terminated;
    QStringList paths;
    for (const FileEntry& e : files) paths << e.Path;
    files_ = files;
    return paths;
  }

  QTemporaryDir dir_;
  QString root_;
  LabelRecorder view_;
  int eventPasses_ = 0;
  qint64 result_ = -1;
  std::vector<FileEntry> files_;
};

TEST_P(WalkTree, OrderWithSubFolders) {
  const QStringList paths = Walk(root_, SubFolderState::Ticked, {QStringLiteral(".mp3")});
  EXPECT_EQ(paths, Expected(root_, true));
  EXPECT_EQ(result_, paths.size());
  // The order in full, whatever order the file system lists the names in.
  QStringList inOrder{P(QStringLiteral("a.mp3")), P(QStringLiteral("B.MP3")), P(QStringLiteral("c.Mp3")),
                      P(QStringLiteral("sub1/s1.mp3")), P(QStringLiteral("sub1/deeper/d.mp3"))};
#ifndef Q_OS_WIN
  inOrder << P(QStringLiteral("sub2/flink.mp3"));
#endif
  inOrder << P(QStringLiteral("sub2/s2.mp3")) << P(QStringLiteral("x.mp3/inner.mp3"));
  EXPECT_EQ(paths, inOrder);
  // Spot checks of the rule itself.
  EXPECT_TRUE(paths.contains(P(QStringLiteral("B.MP3"))));
  EXPECT_TRUE(paths.contains(P(QStringLiteral("c.Mp3"))));
  EXPECT_TRUE(paths.contains(P(QStringLiteral("x.mp3/inner.mp3"))));
  EXPECT_FALSE(paths.contains(P(QStringLiteral("x.mp3"))));  // a folder is never a file
  EXPECT_FALSE(paths.contains(P(QStringLiteral("mp3"))));
  for (const QString& p : paths) {
    EXPECT_FALSE(QFileInfo(p).fileName().startsWith(u'.')) << p.toStdString();
    EXPECT_FALSE(p.contains(QLatin1String(".hiddendir"))) << p.toStdString();
  }
  EXPECT_LT(paths.indexOf(P(QStringLiteral("a.mp3"))), paths.indexOf(P(QStringLiteral("sub1/s1.mp3"))));
  EXPECT_LT(paths.indexOf(P(QStringLiteral("sub1/s1.mp3"))),
            paths.indexOf(P(QStringLiteral("sub1/deeper/d.mp3"))));
#ifndef Q_OS_WIN
  // The loop back to the root is not walked again; the link to a file is a file.
  EXPECT_EQ(paths.count(P(QStringLiteral("a.mp3"))), 1);
  EXPECT_TRUE(paths.contains(P(QStringLiteral("sub2/flink.mp3"))));
  EXPECT_EQ(paths.size(), 8);
#else
  EXPECT_EQ(paths.size(), 7);
#endif
}

TEST_P(WalkTree, SwitchZeroListsTheStartFolderOnlyAndTwoRecursesLikeOne) {
  const QStringList own = Walk(root_, SubFolderState::Clear, {QStringLiteral(".mp3")});
  EXPECT_EQ(own, Expected(root_, false));
  EXPECT_EQ(own.size(), 3);
  EXPECT_EQ(eventPasses_, 1);
  EXPECT_EQ(Walk(root_, SubFolderState::Greyed, {QStringLiteral(".mp3")}), Expected(root_, true));
}

TEST_P(WalkTree, FinalSeparatorMakesNoDifference) {
  const QStringList without = Walk(root_, SubFolderState::Ticked, {QStringLiteral(".mp3")});
  const QStringList with = Walk(root_ + kSep, SubFolderState::Ticked, {QStringLiteral(".mp3")});
  EXPECT_EQ(with, without);
  for (const QString& p : with) EXPECT_FALSE(p.contains(kSep + kSep)) << p.toStdString();
}

TEST_P(WalkTree, EachFolderIsNamedOnceAndFollowedByOneEventPass) {
  Walk(root_, SubFolderState::Ticked, {QStringLiteral(".mp3")});
  const QString suffix = QStringLiteral(" の中を検索中...");
  QStringList expected{root_ + kSep + suffix};
  // Folders in walk order: root, then its sub-folders depth first.
  std::function<void(const QString&)> add = [&](const QString& folder) {
    for (const QString& name : Listed(folder)) {
      const QString path = folder + kSep + name;
      if (!QFileInfo(path).isDir() || name.startsWith(u'.')) continue;
      expected << path + kSep + suffix;
      if (name != QLatin1String("loop")) add(path);
    }
  };
  add(root_);
  EXPECT_EQ(view_.labels, expected);
  EXPECT_EQ(eventPasses_, expected.size());
}

TEST_P(WalkTree, ExtensionLists) {
  struct Case {
    QStringList extensions;
    std::vector<const char*> expectedNames;  // of the start folder's own files, any order
  };
  const Case cases[] = {
      {{QStringLiteral(".MP3")}, {"a.mp3", "B.MP3", "c.Mp3"}},
      {{QString()}, {"a.mp3", "B.MP3", "c.Mp3", "notes.txt", "mp3"}},  // every file
      {{QStringLiteral(".txt"), QStringLiteral(".mp3")}, {"a.mp3", "B.MP3", "c.Mp3", "notes.txt"}},
      // Two matching extensions add the file twice; "mp3" alone also matches the file "mp3".
      {{QStringLiteral("mp3"), QStringLiteral(".mp3")},
       {"a.mp3", "a.mp3", "B.MP3", "B.MP3", "c.Mp3", "c.Mp3", "mp3"}},
      {{QStringLiteral(".ogg")}, {}},
  };
  for (const Case& c : cases) {
    QStringList names;
    for (const QString& p : Walk(root_, SubFolderState::Clear, c.extensions))
      names << QFileInfo(p).fileName();
    names.sort();
    QStringList expected;
    for (const char* n : c.expectedNames) expected << QString::fromLatin1(n);
    expected.sort();
    EXPECT_EQ(names, expected) << c.extensions.join(u',').toStdString();
  }
}

TEST(FolderWalk, ExtensionsMatchLetterForLetterIgnoringCase) {
  // Only letters have another case: "@" and "`" differ by the bit that tells "M" from "m",
  // and are not one character. A character outside ASCII that folds onto a letter (the
  // Kelvin sign onto "k") matches it.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir d(dir.path());
  QStringList matching{QStringLiteral("a.mk"), QStringLiteral("b.MK"), QStringLiteral("e.m@"),
                       QStringLiteral("f.M@")};
#ifndef Q_OS_WIN
  // (Not in the code page the Windows tests run with: it would be listed by its short name.)
  matching.insert(2, QStringLiteral("c.m\u212A"));
#endif
  const QStringList others{QStringLiteral("d.m`"), QStringLiteral("g.mk2"), QStringLiteral("mk"),
                           QStringLiteral("h.m\u212B"), QStringLiteral("i.n@"), QStringLiteral("j.mK.txt")};
  for (const QString& name : matching + others) WriteWholeFile(d.filePath(name), "x");
  auto lister = MakePlatformLister();
  NullProgressView view;
  WalkContext context{*lister, view, nullptr, nullptr};
  std::vector<FileEntry> files;
  GetFileList(Native(dir.path()), files, {QStringLiteral(".mk"), QStringLiteral(".m@")},
              SubFolderState::Clear, context);
  QStringList names;
  for (const FileEntry& e : files) names << QFileInfo(e.Path).fileName();
  names.sort();
  EXPECT_EQ(names, matching);
}

TEST_P(WalkTree, ModifiedIsTheFilesTime) {
  const QDateTime when = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
  {
    QFile f(P(QStringLiteral("a.mp3")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
  }
  Walk(root_, SubFolderState::Ticked, {QStringLiteral(".mp3")});
  bool seen = false;
  for (const FileEntry& e : files_) {
    if (e.Path != P(QStringLiteral("a.mp3"))) continue;
    seen = true;
    EXPECT_EQ(e.Modified, when);
  }
  EXPECT_TRUE(seen);
}

TEST(FolderWalk, EmptyTreeGivesAnEmptyList) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("empty/deeper"));
  auto lister = MakePlatformLister();
  LabelRecorder view;
  WalkContext context{*lister, view, nullptr, nullptr};
  std::vector<FileEntry> files;
  EXPECT_EQ(GetFileList(Native(dir.path()), files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context), 0);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(view.labels.size(), 3);
}

TEST(FolderWalk, AppendsToWhatTheListHolds) {
  QTemporaryDir dir;
  WriteWholeFile(dir.filePath(QStringLiteral("t.mp3")), "x");
  auto lister = MakePlatformLister();
  NullProgressView view;
  WalkContext context{*lister, view, nullptr, nullptr};
  std::vector<FileEntry> files{FileEntry{QStringLiteral("kept"), QDateTime()}};
  EXPECT_EQ(GetFileList(Native(dir.path()), files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context), 2);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Path, QStringLiteral("kept"));
}

TEST(FolderWalk, SkipsNamesItCouldNotOpenAgainAndEntriesThatAreNoFiles) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "Windows names are UTF-16 (no undecodable name), and it has no pipes or "
                  "links in the file system that a test can make without privileges";
#else
  QTemporaryDir dir;
  WriteWholeFile(dir.filePath(QStringLiteral("good.mp3")), "x");
  // A name that is not valid UTF-8, a pipe and a dangling link.
  const QByteArray bad = QFile::encodeName(dir.path()) + "/\xff\xfe.mp3";
  FILE* raw = std::fopen(bad.constData(), "w");
  ASSERT_NE(raw, nullptr);
  std::fclose(raw);
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.mp3"))).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("dangling.mp3"))));
  auto lister = MakePlatformLister();
  NullProgressView view;
  int errors = 0;
  WalkContext context{*lister, view, nullptr, [&](const WalkError&) {
                        ++errors;
                        return WalkErrorAnswer::Skip;
                      }};
  std::vector<FileEntry> files;
  GetFileList(Native(dir.path()), files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context);
  QStringList names;
  for (const FileEntry& e : files) names << QFileInfo(e.Path).fileName();
  names.sort();
  // A link whose target is gone cannot tell its kind: it is taken as a file, silently.
  EXPECT_EQ(names, (QStringList{QStringLiteral("dangling.mp3"), QStringLiteral("good.mp3")}));
  EXPECT_EQ(errors, 0);
  // The name that is not UTF-8 is left out, but said, with its bytes shown.
  ASSERT_EQ(context.Skipped.size(), 1u);
  EXPECT_EQ(context.Skipped[0].Path, Native(dir.path()) + kSep + QStringLiteral("\\xFF\\xFE.mp3"));
  EXPECT_EQ(context.Skipped[0].Reason, UnusableReason::NotUtf8);
  ::unlink(bad.constData());  // QTemporaryDir cannot name it
#endif
}

TEST(NtfsNameOrder, UnitsInCapitalsThenTheUnitsThemselves) {
  // Each pair in the order NTFS keeps it: first < second.
  struct Case { QString first, second; };
  const Case cases[] = {
      {QStringLiteral("a"), QStringLiteral("B")},           // by capitals, not by code
      {QStringLiteral("a"), QStringLiteral("_")},           // 'A' 0x41 before '_' 0x5F
      {QStringLiteral("A"), QStringLiteral("a")},           // equal in capitals: by the units
      {QStringLiteral("AB"), QStringLiteral("ab")},
      {QStringLiteral("Ab"), QStringLiteral("aB")},         // equal in capitals: the first unit decides
      {QStringLiteral("a"), QStringLiteral("ab")},          // a prefix first
      {QStringLiteral("09"), QStringLiteral("10")},
      {QStringLiteral("10"), QStringLiteral("9")},          // no number order
      {QStringLiteral("Disc 1"), QStringLiteral("disc 10")},
      {QStringLiteral("disc 10"), QStringLiteral("Disc 2")},
      {QStringLiteral("\u00C4"), QStringLiteral("\u00E4")},  // Ä before ä (equal in capitals)
      {QStringLiteral("b"), QStringLiteral("\u00E4")},        // ä is Ä 0xC4
      {QStringLiteral("ss"), QStringLiteral("\u00DF")},       // ß has no one-unit capital
      {QStringLiteral("\u0100"), QStringLiteral("\u00FF")},  // ÿ is Ÿ 0x178
      {QStringLiteral("\u03C3a"), QStringLiteral("\u03C2b")},  // σ and ς are both Σ
      {QStringLiteral("\u3042"), QStringLiteral("\u30A2")},  // あ, ア: no case, by the units
      {QStringLiteral("\uFF21"), QStringLiteral("\uFF5A")},  // Ａ before ｚ (Ｚ)
      // Surrogates stay as they are, and units are compared, not code points: U+1F600 is
      // D83D DE00, before U+FF21; Deseret 𐐀 U+10400 and 𐐨 U+10428 (its small letter) are
      // not mapped onto each other.
      {QStringLiteral("\U0001F600"), QStringLiteral("\uFF21")},
      {QStringLiteral("\U00010400b"), QStringLiteral("\U00010428a")},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(NtfsNameLess(c.first, c.second)) << c.first.toStdString() << " < " << c.second.toStdString();
    EXPECT_FALSE(NtfsNameLess(c.second, c.first)) << c.second.toStdString() << " < " << c.first.toStdString();
  }
  EXPECT_FALSE(NtfsNameLess(QStringLiteral("same"), QStringLiteral("same")));
  EXPECT_EQ(NtfsOrderKey(QStringLiteral("ab\u00E4\u00DF\uFF5A\u3042\U00010428")),
            QStringLiteral("AB\u00C4\u00DF\uFF3A\u3042\U00010428"));
}

// A folder whose names sort differently by code, by capitals and by the file system's own
// order (ext4 lists by hash): the walk takes them in NTFS name order, files before folders.
TEST(FolderWalk, EachFolderIsTakenInNtfsNameOrder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir d(dir.path());
  QStringList files{QStringLiteral("10.mp3"), QStringLiteral("09.mp3"), QStringLiteral("_x.mp3"),
                    QStringLiteral("B.mp3"), QStringLiteral("a.mp3"), QStringLiteral("\uFF5A.mp3"),
                    QStringLiteral("\uFF212.mp3"), QStringLiteral("\u30A2.mp3"), QStringLiteral("\u3042.mp3")};
#ifndef Q_OS_WIN
  files << QStringLiteral("ab.mp3") << QStringLiteral("Ab.mp3");  // one name on Windows
#endif
  for (const QString& f : files) WriteWholeFile(d.filePath(f), "x");
  for (const QString& sub : {QStringLiteral("Disc 2"), QStringLiteral("disc 10"), QStringLiteral("Disc 1")}) {
    ASSERT_TRUE(d.mkpath(sub));
    WriteWholeFile(d.filePath(sub + QStringLiteral("/t.mp3")), "x");
  }
  const QString base = Native(dir.path()) + kSep;
  QStringList expected;
  for (const char* name : {"09.mp3", "10.mp3", "a.mp3"}) expected << base + QString::fromUtf8(name);
#ifndef Q_OS_WIN
  expected << base + QStringLiteral("Ab.mp3") << base + QStringLiteral("ab.mp3");
#endif
  for (const QString& name : QStringList{QStringLiteral("B.mp3"), QStringLiteral("_x.mp3"), QStringLiteral("\u3042.mp3"),
                              QStringLiteral("\u30A2.mp3"), QStringLiteral("\uFF212.mp3"), QStringLiteral("\uFF5A.mp3"),
                              QStringLiteral("Disc 1") + kSep + QStringLiteral("t.mp3"),
                              QStringLiteral("disc 10") + kSep + QStringLiteral("t.mp3"),
                              QStringLiteral("Disc 2") + kSep + QStringLiteral("t.mp3")})
    expected << base + name;
  auto lister = MakePlatformLister();
  LabelRecorder view;
  for (const int threads : {0, 4}) {
    WalkContext context{*lister, view, nullptr, nullptr};
    const QStringList paths = WalkedPaths(dir.path(), context, threads);
    EXPECT_EQ(paths, expected) << threads;
    EXPECT_TRUE(context.Skipped.empty()) << threads;
  }
}

TEST(FolderWalk, NamesAlikeInTheirFirstUnitsAreOrderedByTheRest) {
  // Names that agree in their first units in capitals (the walk orders by those first),
  // shorter and longer than that, some with a capital form of their own and some that are
  // their own capitals: files and folders come out in NtfsNameLess order all the same.
  QStringList names{QStringLiteral("abcd"), QStringLiteral("ABCE"), QStringLiteral("abc"),
                    QStringLiteral("ABCDE"), QStringLiteral("abcdf"), QStringLiteral("ab"),
                    QStringLiteral("a"), QStringLiteral("ABCD_"), QStringLiteral("ABCD0"),
                    QStringLiteral("abcd0a"), QStringLiteral("0000 \u66F2"), QStringLiteral("0000"),
                    QStringLiteral("000"), QStringLiteral("0000a"), QStringLiteral("0001"),
                    QStringLiteral("\u0434\u0434\u0434\u0434b"), QStringLiteral("\u0414\u0414\u0414\u0414a"),
                    QStringLiteral("\u0414\u0414\u0414"), QStringLiteral("\uFF41\uFF42\uFF43\uFF44z"),
                    QStringLiteral("\uFF21\uFF22\uFF23\uFF24y")};
#ifndef Q_OS_WIN
  // Names alike in capitals, which are one name on Windows, and names the code page the
  // Windows tests run with (932) does not hold, which would be listed by their short names.
  names << QStringLiteral("ABCD") << QStringLiteral("Abcd") << QStringLiteral("\u0414\u0414\u0414\u0414b")
        << QStringLiteral("abcde") << QStringLiteral("\u00E4\u00E4\u00E4\u00E4b")
        << QStringLiteral("\u00C4\u00C4\u00C4\u00C4a") << QStringLiteral("\u00C4\u00C4\u00C4")
        << QStringLiteral("\U0001F600\U0001F600x") << QStringLiteral("\U0001F600\U0001F600");
#endif
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir d(dir.path());
  const QString base = Native(dir.path()) + kSep;
  QStringList fileNames;
  for (const QString& name : names) {
    fileNames << name + QStringLiteral(".mp3");
    WriteWholeFile(d.filePath(fileNames.back()), "x");
    ASSERT_TRUE(d.mkpath(name));
    WriteWholeFile(d.filePath(name + QStringLiteral("/t.mp3")), "x");
  }
  const auto byNtfsName = [](const QString& a, const QString& b) { return NtfsNameLess(a, b); };
  std::sort(fileNames.begin(), fileNames.end(), byNtfsName);
  std::sort(names.begin(), names.end(), byNtfsName);
  QStringList files, folders;
  for (const QString& name : fileNames) files << base + name;
  for (const QString& name : names) folders << base + name + kSep + QStringLiteral("t.mp3");
  auto lister = MakePlatformLister();
  NullProgressView view;
  for (const int threads : {0, 4}) {
    WalkContext context{*lister, view, nullptr, nullptr};
    const QStringList paths = WalkedPaths(dir.path(), context, threads);
    EXPECT_EQ(paths, files + folders) << threads;
  }
}

TEST(FolderWalk, AFolderOfManyMixedNamesIsTakenInNtfsNameOrder) {
  // 400 names drawn (by a fixed sequence) from pieces of every kind the order meets: ASCII
  // letters of both cases, digits and marks, kana, full-width letters, Greek and Cyrillic
  // of both cases; names alike in capitals are made once (one name on Windows).
  const QStringList pieces{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c"), QStringLiteral("0"),
                           QStringLiteral("1"), QStringLiteral("_"), QStringLiteral(" "), QStringLiteral("-"),
                           QStringLiteral("\u3042"), QStringLiteral("\u30A2"), QStringLiteral("\uFF41"),
                           QStringLiteral("\uFF22"), QStringLiteral("\u03C3"), QStringLiteral("\u03A3"),
                           QStringLiteral("\u0434"), QStringLiteral("\u0416"), QStringLiteral("\u66F2")};
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir d(dir.path());
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  QStringList names;
  QSet<QString> keys;
  while (names.size() < 400) {
    QString name;
    const std::uint32_t length = 1 + next(9);
    for (std::uint32_t i = 0; i < length; ++i) name += pieces[qsizetype(next(std::uint32_t(pieces.size())))];
    name += QStringLiteral(".mp3");
    if (name.startsWith(u' ') || keys.contains(NtfsOrderKey(name))) continue;
    keys.insert(NtfsOrderKey(name));
    names << name;
    WriteWholeFile(d.filePath(name), "x");
  }
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return NtfsNameLess(a, b); });
  const QString base = Native(dir.path()) + kSep;
  QStringList expected;
  for (const QString& name : names) expected << base + name;
  auto lister = MakePlatformLister();
  NullProgressView view;
  WalkContext context{*lister, view, nullptr, nullptr};
  std::vector<FileEntry> found;
  GetFileList(Native(dir.path()), found, {QStringLiteral(".mp3")}, SubFolderState::Clear, context);
  QStringList paths;
  for (const FileEntry& e : found) paths << e.Path;
  EXPECT_EQ(paths, expected);
}

TEST(FolderWalk, FoldersAskedForBeyondTheListingWindowAreListedWhenReachedInTheSameOrder) {
  // A comb: five levels of 40 folders, the first of each holding the next level. Each
  // level leaves the folders asked for ahead of its first one waiting, more than the window
  // of two listing threads holds; those the window refuses are listed when the walk
  // reaches them. Every folder holds one track.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString level = dir.path();
  for (int depth = 0; depth < 5; ++depth) {
    for (int i = 0; i < 40; ++i) {
      const QString folder = level + QStringLiteral("/f%1").arg(i, 2, 10, QLatin1Char('0'));
      ASSERT_TRUE(QDir().mkpath(folder));
      WriteWholeFile(folder + QStringLiteral("/t.mp3"), "x");
    }
    level += QStringLiteral("/f00");
  }
  auto lister = MakePlatformLister();
  NullProgressView view;
  QStringList orders[2];
  for (const int threads : {0, 2}) {
    WalkContext context{*lister, view, nullptr, nullptr};
    ListAhead(context, threads);
    std::vector<FileEntry> files;
    EXPECT_EQ(GetFileList(Native(dir.path()), files, {QStringLiteral(".mp3")},
                          SubFolderState::Ticked, context),
              200);
    for (const FileEntry& e : files) orders[threads == 0 ? 0 : 1] << e.Path;
  }
  ASSERT_EQ(orders[0].size(), 200);
  // Depth first: the first folder's whole comb before the second folder of the top level.
  const QString& sep = kSep;
  EXPECT_EQ(orders[0][4], Native(dir.path()) + sep + QStringLiteral("f00") + sep + QStringLiteral("f00") +
                              sep + QStringLiteral("f00") + sep + QStringLiteral("f00") + sep +
                              QStringLiteral("f00") + sep + QStringLiteral("t.mp3"));
  EXPECT_EQ(orders[1], orders[0]);
}

// Names made of bytes: POSIX only (Windows names are UTF-16).
#ifndef Q_OS_WIN
TEST(FolderWalk, NamesThatAreNotUtf8AreReportedInWalkOrderAndTheRestIsWalked) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray root = QFile::encodeName(dir.path());
  // Shift-JIS names copied from Windows: a folder 音楽 with tracks, a track 曲.mp3, a
  // cover 画像.jpg (no track: not reported), and a Latin-1 track café.mp3; beside them
  // good tracks, one inside the Shift-JIS folder's neighbour.
  const QByteArray sjisFolder = root + "/\x89\xB9\x8A\x79";
  ASSERT_EQ(::mkdir(sjisFolder.constData(), 0700), 0);
  ASSERT_EQ(::mkdir(QByteArray(root + "/ok").constData(), 0700), 0);
  for (const QByteArray& name : QList<QByteArray>{
           sjisFolder + "/a.mp3", root + "/\x8B\xC8.mp3", root + "/\x89\xE6\x91\x9C.jpg",
        root + "/caf\xE9.MP3", root + "/good.mp3", root + "/ok/\xE6\x9B\xB2.mp3"}) {
    FILE* raw = std::fopen(name.constData(), "w");
    ASSERT_NE(raw, nullptr) << name.constData();
    std::fclose(raw);
  }
  auto lister = MakePlatformLister();
  NullProgressView view;
  for (const int threads : {0, 4}) {
    WalkContext context{*lister, view, nullptr, nullptr};
    const QStringList found = WalkedPaths(dir.path(), context, threads);
    const QString base = Native(dir.path()) + kSep;
    EXPECT_EQ(found, (QStringList{base + QStringLiteral("good.mp3"),
                                  base + QStringLiteral("ok") + kSep + QStringLiteral("曲.mp3")}))
        << threads;
    QStringList skipped;
    for (const SkippedName& n : context.Skipped) {
      EXPECT_EQ(n.Reason, UnusableReason::NotUtf8);
      skipped << n.Path;
    }
    skipped.sort();
    EXPECT_EQ(skipped, (QStringList{base + QStringLiteral("\\x89\\xB9\\x8Ay"),  // 0x79 is "y"
                                    base + QStringLiteral("\\x8B\\xC8.mp3"),
                                    base + QStringLiteral("caf\\xE9.MP3")}))
        << threads;
  }
  // Without sub-folders the folder would not have been entered: it is not reported.
  std::vector<FileEntry> files;
  WalkContext flat{*lister, view, nullptr, nullptr};
  files.clear();
  GetFileList(Native(dir.path()), files, {QStringLiteral(".mp3")}, SubFolderState::Clear, flat);
  EXPECT_EQ(flat.Skipped.size(), 2u);
  EXPECT_EQ(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()}), 0);
}


TEST(FolderWalk, EachNameComesBackAsTheBytesItHasOnDisk) {
  // Each name's text must name the same file again: a name that begins with a byte order
  // mark keeps it (it is another file than the name without it), and every length of UTF-8
  // sequence, at the edges of the ranges, decodes to its own character. Names that are not
  // UTF-8 are reported with their bytes shown, the valid characters among them as text.
  struct Case {
    QByteArray bytes;
    QString text;  // as listed; for a name that is not UTF-8, as reported
    bool usable;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF\xE6\x9B\xB2.mp3", QStringLiteral("\uFEFF曲.mp3"), true},
      {"\xE6\x9B\xB2.mp3", QStringLiteral("曲.mp3"), true},
      {"\xEF\xBB\xBF" "a.mp3", QStringLiteral("\uFEFFa.mp3"), true},
      {"a.mp3", QStringLiteral("a.mp3"), true},
      {"\xC3\xA9t\xC3\xA9.mp3", QStringLiteral("\u00E9t\u00E9.mp3"), true},     // two bytes
      {"\xC2\x80.mp3", QStringLiteral("\u0080.mp3"), true},                      // the lowest
      {"\xE0\xA4\x85.mp3", QStringLiteral("\u0905.mp3"), true},                  // E0: from U+0800
      {"\xED\x9F\xBF.mp3", QStringLiteral("\uD7FF.mp3"), true},                  // below the surrogates
      {"\xEE\x80\x80.mp3", QStringLiteral("\uE000.mp3"), true},                  // above them
      {"\xEF\xBF\xBD.mp3", QStringLiteral("\uFFFD.mp3"), true},
      {"\xF0\x9F\x8E\xB5.mp3", QStringLiteral("\U0001F3B5.mp3"), true},          // a pair of units
      {"\xF4\x8F\xBF\xBF.mp3", QStringLiteral("\U0010FFFF.mp3"), true},          // the highest
      {"\xED\xA0\x80.mp3", QStringLiteral("\\xED\\xA0\\x80.mp3"), false},       // a surrogate
      {"\xE0\x80\xAF.mp3", QStringLiteral("\\xE0\\x80\\xAF.mp3"), false},       // overlong
      {"\xF4\x90\x80\x80.mp3", QStringLiteral("\\xF4\\x90\\x80\\x80.mp3"), false},  // past U+10FFFF
      {"x\xE6\x9B.mp3", QStringLiteral("x\\xE6\\x9B.mp3"), false},              // cut short
      {"\xEF\xBB\xBF\xFF.mp3", QStringLiteral("\uFEFF\\xFF.mp3"), false},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray root = QFile::encodeName(dir.path());
  for (const Case& c : cases) {
    FILE* raw = std::fopen(QByteArray(root + '/' + c.bytes).constData(), "w");
    ASSERT_NE(raw, nullptr) << c.bytes.constData();
    std::fclose(raw);
  }
  const QString base = Native(dir.path()) + kSep;
  QStringList usable, unusable;
  for (const Case& c : cases) (c.usable ? usable : unusable) << base + c.text;
  const auto inWalkOrder = [](QStringList paths) {
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) { return NtfsNameLess(a, b); });
    return paths;
  };
  auto lister = MakePlatformLister();
  NullProgressView view;
  for (const int threads : {0, 4}) {
    WalkContext context{*lister, view, nullptr, nullptr};
    const std::vector<FileEntry> files = WalkedFiles(dir.path(), context, threads);
    QStringList found;
    for (const FileEntry& e : files) {
      found << e.Path;
      // The text names the file it was listed from.
      EXPECT_TRUE(QFileInfo::exists(e.Path)) << e.Path.toStdString();
    }
    EXPECT_EQ(found, inWalkOrder(usable)) << threads;
    QStringList skipped;
    for (const SkippedName& n : context.Skipped) {
      EXPECT_EQ(n.Reason, UnusableReason::NotUtf8);
      skipped << n.Path;
    }
    EXPECT_EQ(skipped, inWalkOrder(unusable)) << threads;
  }
  EXPECT_EQ(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()}), 0);
}
#endif

#ifndef Q_OS_WIN
TEST(FolderWalk, NamesWithALineBreakOrATabAreReportedAndLeftOut) {
  // A database line cannot hold them: "a\nb.mp3" would be stored as "a b.mp3", a file that
  // does not exist. (Windows file names cannot hold these characters.)
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir d(dir.path());
  ASSERT_TRUE(d.mkpath(QStringLiteral("f\nx")));
  for (const QString& f : {QStringLiteral("a\nb.mp3"), QStringLiteral("c\rd.mp3"), QStringLiteral("tab\tx.mp3"),
                           QStringLiteral("plain.mp3"), QStringLiteral("notes\n.txt"), QStringLiteral("f\nx/in.mp3")})
    WriteWholeFile(d.filePath(f), "x");
  const QString base = Native(dir.path()) + kSep;
  auto lister = MakePlatformLister();
  NullProgressView view;
  for (const int threads : {0, 4}) {
    WalkContext context{*lister, view, nullptr, nullptr};
    ListAhead(context, threads);
    std::vector<FileEntry> files;
    EXPECT_EQ(GetFileList(Native(dir.path()), files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context), 1);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Path, base + QStringLiteral("plain.mp3"));
    QStringList skipped;
    for (const SkippedName& n : context.Skipped) {
      EXPECT_EQ(n.Reason, UnusableReason::LineBreakOrTab) << n.Path.toStdString();
      skipped << n.Path;
    }
    // In walk order, each shown on one line; the .txt file is no track and not reported.
    EXPECT_EQ(skipped, (QStringList{base + QStringLiteral("a\\x0Ab.mp3"), base + QStringLiteral("c\\x0Dd.mp3"),
                                    base + QStringLiteral("f\\x0Ax"), base + QStringLiteral("tab\\x09x.mp3")}))
        << threads;
  }
  // A start folder with a line break is itself left out.
  WalkContext context{*lister, view, nullptr, nullptr};
  std::vector<FileEntry> files;
  EXPECT_EQ(GetFileList(base + QStringLiteral("f\nx"), files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context), 0);
  EXPECT_TRUE(files.empty());
  ASSERT_EQ(context.Skipped.size(), 1u);
  EXPECT_EQ(context.Skipped[0].Path, base + QStringLiteral("f\\x0Ax") + kSep);
  EXPECT_EQ(context.Skipped[0].Reason, UnusableReason::LineBreakOrTab);
}
#endif

// A chain of depth folders named "d" below root, with a track at levels 1, 1000 and depth
// (top.mp3, mid.mp3, bottom.mp3). Deeper than the system's path limit on Linux, so it is
// made with one descriptor per step.
bool MakeDeepTree(const QString& root, int depth) {
#ifdef Q_OS_WIN
  // Each step by its extended-length path, which has no MAX_PATH limit.
  std::wstring path = L"\\\\?\\" + QDir::toNativeSeparators(root).toStdWString();
  for (int level = 1; level <= depth; ++level) {
    path += L"\\d";
    if (!::CreateDirectoryW(path.c_str(), nullptr)) return false;
    const wchar_t* track = level == 1 ? L"top.mp3" : level == 1000 ? L"mid.mp3" : level == depth ? L"bottom.mp3" : nullptr;
    if (track != nullptr) {
      const HANDLE file = ::CreateFileW((path + L"\\" + track).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return false;
      ::CloseHandle(file);
    }
  }
  return true;
#else
  int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  for (int level = 1; level <= depth; ++level) {
    if (::mkdirat(fd, "d", 0700) != 0) return false;
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    if (next < 0) return false;
    fd = next;
    const char* track = level == 1 ? "top.mp3" : level == 1000 ? "mid.mp3" : level == depth ? "bottom.mp3" : nullptr;
    if (track != nullptr) {
      const int file = ::openat(fd, track, O_WRONLY | O_CREAT, 0600);
      if (file < 0) return false;
      ::close(file);
    }
  }
  ::close(fd);
  return true;
#endif
}

TEST(FolderWalk, ATreeFiveThousandLevelsDeepIsWalkedOnASmallStack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  dir.setAutoRemove(false);  // removed below: QDir cannot remove what it cannot name
  const QString root = Native(dir.path());
#ifdef Q_OS_WIN
  // Under Wine every step of making and walking the tree costs time in proportion to its
  // depth: 700 levels on a quarter of the stack, where a walk on the call stack ran out
  // after about 490 levels (1,971 on 1 MB).
  constexpr int kDepth = 700;
  constexpr unsigned kStackBytes = 1u << 18;
#else
  constexpr int kDepth = 5000;
  constexpr unsigned kStackBytes = 1u << 20;
#endif
  ASSERT_TRUE(MakeDeepTree(root, kDepth));

  // The walk runs where a small stack is the rule (1 MB: a Windows main thread; less here).
  // Once on the walk's own lister, once with folders listed ahead on threads.
  for (const int threads : {0, 4}) {
  std::vector<FileEntry> files;
  std::vector<SkippedName> skipped;
  qint64 result = -1;
  QThread* thread = QThread::create([&] {
    auto lister = MakePlatformLister();
    NullProgressView view;
    WalkContext context{*lister, view, nullptr, nullptr};
    ListAhead(context, threads);
    result = GetFileList(root, files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context);
    skipped = context.Skipped;
  });
  thread->setStackSize(kStackBytes);
  thread->start();
  ASSERT_TRUE(thread->wait(QDeadlineTimer(300000)));
  delete thread;

  QString level = root;
  QStringList expected;
  for (int i = 1; i <= kDepth; ++i) {
    level += kSep + QStringLiteral("d");
    if (i == 1) expected << level + kSep + QStringLiteral("top.mp3");
    if (i == 1000) expected << level + kSep + QStringLiteral("mid.mp3");
  }
  QStringList found;
  for (const FileEntry& e : files) found << e.Path;
  if (FitsPathLimit(level + kSep + QStringLiteral("bottom.mp3"))) {
    expected << level + kSep + QStringLiteral("bottom.mp3");
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(skipped.empty());
  } else {
    // Below the system's limit nothing can be opened by its path: the first folder too
    // long is reported, once, and its sub-tree is left.
    EXPECT_EQ(found, expected);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].Reason, UnusableReason::PathTooLong);
    EXPECT_FALSE(FitsPathLimit(skipped[0].Path));
    EXPECT_TRUE(FitsPathLimit(skipped[0].Path.chopped(3)));
  }
  EXPECT_EQ(result, qint64(files.size()));
  }
#ifdef Q_OS_WIN
  QDir(dir.path()).removeRecursively();
#else
  EXPECT_EQ(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()}), 0);
#endif
}

#ifdef Q_OS_WIN
TEST(FolderWalk, NamesOutsideTheCodePageAreListedByTheirShortNamesInTheOrderOfTheirLongOnes) {
  // The database holds names in the ANSI code page: a name it cannot represent is listed by
  // the short name the volume keeps for it, and is ordered by its long name among the rest.
  const QStringList candidates{
      QStringLiteral("\u00C4\u00C4\u00C4\u00C4a.mp3"), QStringLiteral("\u00E4\u00E4\u00E4\u00E4b.mp3"),
      QStringLiteral("\u00C4\u00C4\u00C4.mp3"), QStringLiteral("\U0001F600\U0001F600.mp3"),
      QStringLiteral("\U0001F600x.mp3"), QStringLiteral("\u0434\u0434.mp3"), QStringLiteral("\u3042.mp3"),
      QStringLiteral("\uFF5A.mp3")};
  QStringList outside, inside{QStringLiteral("0.mp3"), QStringLiteral("zz.mp3")};
  for (const QString& name : candidates) {
    BOOL usedDefault = FALSE;
    const std::wstring w = name.toStdWString();
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.c_str(), -1, nullptr, 0, nullptr, &usedDefault);
    (usedDefault ? outside : inside) << name;
  }
  if (outside.size() < 2) GTEST_SKIP() << "the ANSI code page " << ::GetACP() << " holds the names";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir d(dir.path());
  QStringList names = outside + inside;
  for (const QString& name : names) WriteWholeFile(d.filePath(name), "x");
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return NtfsNameLess(a, b); });
  auto lister = MakePlatformLister();
  NullProgressView view;
  for (const int threads : {0, 4}) {
    WalkContext context{*lister, view, nullptr, nullptr};
    const std::vector<FileEntry> files = WalkedFiles(dir.path(), context, threads);
    EXPECT_TRUE(context.Skipped.empty()) << threads;
    QStringList longNames;
    for (const FileEntry& e : files) {
      const std::wstring shortPath = e.Path.toStdWString();
      wchar_t longPath[MAX_PATH];
      const DWORD n = ::GetLongPathNameW(shortPath.c_str(), longPath, MAX_PATH);
      ASSERT_GT(n, 0u) << e.Path.toStdString();
      longNames << QFileInfo(QString::fromWCharArray(longPath, int(n))).fileName();
      const bool isInside = inside.contains(QFileInfo(e.Path).fileName());
      EXPECT_EQ(isInside, longNames.back() == QFileInfo(e.Path).fileName()) << e.Path.toStdString();
    }
    EXPECT_EQ(longNames, names) << threads;
  }
}
#endif

TEST(FolderWalk, TwoLinksToOneFolderEnterItOnce) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "folder links on Windows need privileges a test run does not have";
#else
  QTemporaryDir dir;
  QDir d(dir.path());
  d.mkpath(QStringLiteral("real"));
  WriteWholeFile(d.filePath(QStringLiteral("real/t.mp3")), "x");
  ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("real")), d.filePath(QStringLiteral("l1"))));
  ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("real")), d.filePath(QStringLiteral("l2"))));
  ASSERT_TRUE(QFile::link(dir.path(), d.filePath(QStringLiteral("real/up"))));
  auto lister = MakePlatformLister();
  NullProgressView view;
  for (const int threads : {0, 4}) {
    WalkContext context{*lister, view, nullptr, nullptr};
    const std::vector<FileEntry> files = WalkedFiles(dir.path(), context, threads);
    EXPECT_EQ(files.size(), 1u) << threads;
  }
#endif
}

// A tree wider than the folders listed ahead at a time (five levels of three folders, a few
// tracks in each): listed ahead on 1 to 8 threads, the walk gives what it gives alone, with
// the same labels and event passes.
TEST(FolderWalk, ListingAheadGivesTheWalkOfTheWalkAlone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::function<void(const QString&, int)> make = [&](const QString& folder, int depth) {
    for (int t = 0; t < 3; ++t) WriteWholeFile(folder + QStringLiteral("/t%1.mp3").arg(t), "x");
    WriteWholeFile(folder + QStringLiteral("/cover.jpg"), "x");
    if (depth == 0) return;
    for (int f = 0; f < 3; ++f) {
      const QString sub = folder + QStringLiteral("/f%1").arg(f);
      ASSERT_TRUE(QDir().mkpath(sub));
      make(sub, depth - 1);
    }
  };
  make(dir.path(), 5);  // 364 folders
  const auto walk = [&](int threads, QStringList& labels, int& passes) {
    auto lister = MakePlatformLister();
    LabelRecorder view;
    passes = 0;
    WalkContext context{*lister, view, [&passes] { ++passes; }, nullptr};
    ListAhead(context, threads);
    std::vector<FileEntry> files;
    const qint64 result = GetFileList(Native(dir.path()), files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context);
    EXPECT_EQ(result, qint64(files.size()));
    labels = view.labels;
    QStringList paths;
    for (const FileEntry& e : files) paths << e.Path;
    return paths;
  };
  QStringList aloneLabels;
  int alonePasses = 0;
  const QStringList alone = walk(0, aloneLabels, alonePasses);
  ASSERT_EQ(alone.size(), 364 * 3);
  EXPECT_EQ(alonePasses, 364);
  for (const int threads : {1, 2, 3, 8}) {
    QStringList labels;
    int passes = 0;
    EXPECT_EQ(walk(threads, labels, passes), alone) << threads;
    EXPECT_EQ(labels, aloneLabels) << threads;
    EXPECT_EQ(passes, alonePasses) << threads;
  }
}

TEST_P(WalkTree, CancelStopsAtTheNextEventPassAndKeepsWhatWasFound) {
  // Cancel is pressed during the pass of the first sub-folder: its files and everything
  // below are missing; each remaining sub-folder still costs one label and one pass.
  auto lister = MakePlatformLister();
  int passes = 0;
  CancelToken cancel;
  WalkContext context{*lister, view_, [&] {
                        if (++passes == 2) cancel.Cancel();
                      },
                      nullptr};
  context.Cancel = &cancel;
  ListAhead(context, GetParam());
  std::vector<FileEntry> files;
  // The start folder's own call did not stop early: it gives the list's size.
  EXPECT_EQ(GetFileList(root_, files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context), 3);
  QStringList paths;
  for (const FileEntry& e : files) paths << e.Path;
  EXPECT_EQ(paths, Expected(root_, false));  // the start folder's own files
  int rootSubFolders = 0;
  for (const QString& name : Listed(root_))
    if (QFileInfo(root_ + kSep + name).isDir() && !name.startsWith(u'.')) ++rootSubFolders;
  EXPECT_EQ(passes, 1 + rootSubFolders);
  EXPECT_EQ(view_.labels.size(), 1 + rootSubFolders);
}

// The hook after each folder: called on the walk's thread once per folder taken, right after
// its label and event pass and before the next folder's, with the range of the files it
// appended; the ranges follow one another from what the list held before the walk. A
// folder entered before (the loop back to the root) and folders left out by a cancel are
// not announced.
TEST_P(WalkTree, EachFolderTakenIsAnnouncedWithTheRangeOfItsFiles) {
  struct Call {
    std::size_t First = 0, End = 0;
    QString Label;  // the folder named last when it came
    int Passes = 0;
    bool OnWalkThread = false;
  };
  struct Case {
    const char* name;
    int cancelAtPass;  // 0: never
  };
  for (const Case& c : {Case{"whole walk", 0}, Case{"cancel in the first sub-folder's pass", 2}}) {
    SCOPED_TRACE(c.name);
    auto lister = MakePlatformLister();
    LabelRecorder view;
    int passes = 0;
    CancelToken cancel;
    WalkContext context{*lister, view, [&] {
                          if (++passes == c.cancelAtPass) cancel.Cancel();
                        },
                        nullptr};
    context.Cancel = &cancel;
    ListAhead(context, GetParam());
    std::vector<Call> calls;
    const QThread* walkThread = QThread::currentThread();
    std::vector<FileEntry> files(2);  // what the list held before
    context.OnFolderTaken = [&](std::size_t first, std::size_t end) {
      calls.push_back(Call{first, end, view.labels.isEmpty() ? QString() : view.labels.back(), passes,
                           QThread::currentThread() == walkThread});
    };
    GetFileList(root_, files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context);

    const QString suffix = QStringLiteral(" の中を検索中...");
    QStringList announced;
    std::size_t next = 2;
    for (const Call& call : calls) {
      EXPECT_TRUE(call.OnWalkThread);
      EXPECT_EQ(call.First, next) << call.Label.toStdString();
      ASSERT_LE(call.First, call.End);
      ASSERT_LE(call.End, files.size());
      next = call.End;
      // Its files are the named folder's own, in walk order, and its event pass came first.
      ASSERT_TRUE(call.Label.endsWith(suffix));
      const QString folder = call.Label.chopped(suffix.size() + 1);  // and the separator
      QStringList range;
      for (std::size_t i = call.First; i < call.End; ++i) range << files[i].Path;
      EXPECT_EQ(range, Expected(folder, false)) << folder.toStdString();
      EXPECT_EQ(call.Passes, view.labels.indexOf(call.Label) + 1) << folder.toStdString();
      announced << call.Label;
    }
    EXPECT_EQ(next, files.size());
    QStringList expected;
    if (c.cancelAtPass == 0) {
      expected = view.labels;
#ifndef Q_OS_WIN
      expected.removeAll(P(QStringLiteral("sub2/loop")) + kSep + suffix);  // entered before
#endif
    } else {
      expected << root_ + kSep + suffix;  // the sub-folders' passes come after the cancel
    }
    EXPECT_EQ(announced, expected);
    EXPECT_GT(calls.size(), c.cancelAtPass == 0 ? 4u : 0u);
  }
}

// A hook that sets Stop ends the walk right after its folder: no other folder is named or
// announced, and the walk gives 0 (stopped early).
TEST_P(WalkTree, AHookThatSetsStopEndsTheWalkAfterItsFolder) {
  for (const int stopAt : {1, 2}) {
    SCOPED_TRACE(stopAt);
    auto lister = MakePlatformLister();
    LabelRecorder view;
    WalkContext context{*lister, view, nullptr, nullptr};
    ListAhead(context, GetParam());
    int calls = 0;
    context.OnFolderTaken = [&](std::size_t, std::size_t) {
      if (++calls == stopAt) context.Stop = true;
    };
    std::vector<FileEntry> files;
    EXPECT_EQ(GetFileList(root_, files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context), 0);
    EXPECT_EQ(calls, stopAt);
    EXPECT_EQ(view.labels.size(), stopAt);
  }
}

// A lister that fails on purpose: as root the permission bits stop nothing.
class FailingLister final : public FolderLister {
 public:
  std::unique_ptr<FolderLister> real = MakePlatformLister();
  std::map<QString, int> openErrors;       // folder name -> error
  std::map<QString, int> attributeErrors;  // entry name -> error
  std::map<QString, int> timeErrors;       // entry name -> error
  std::map<QString, int> nextErrorsAfter;  // entry name -> error of the next call
  QString lastName;

  bool Open(const QString& folder, FolderIdentity& id, ListerError& error) override {
    const QString name = QFileInfo(folder.chopped(1)).fileName();
    if (auto it = openErrors.find(name); it != openErrors.end()) {
      error = Make(it->second);
      return false;
    }
    return real->Open(folder, id, error);
  }
  bool Next(ListedEntry& entry, ListerError& error) override {
    if (auto it = nextErrorsAfter.find(lastName); it != nextErrorsAfter.end()) {
      error = Make(it->second);
      return false;
    }
    if (!real->Next(entry, error)) return false;
    lastName = entry.Name;
    if (auto it = attributeErrors.find(entry.Name); it != attributeErrors.end()) {
      entry.Kind = EntryKind::Unknown;
      entry.AttributeError = Make(it->second);
    }
    return true;
  }
  bool ReadModified(QDateTime& modified, ListerError& error) override {
    if (auto it = timeErrors.find(lastName); it != timeErrors.end()) {
      error = Make(it->second);
      return false;
    }
    return real->ReadModified(modified, error);
  }
  void Close() override {
    lastName.clear();
    real->Close();
  }
  static ListerError Make(int n) {
    return ListerError{n, PlatformErrorText(n), IsUnusableNameError(n)};
  }
  // Another lister that fails in the same places (one per listing thread).
  std::unique_ptr<FolderLister> Clone() const {
    auto copy = std::make_unique<FailingLister>();
    copy->openErrors = openErrors;
    copy->attributeErrors = attributeErrors;
    copy->timeErrors = timeErrors;
    copy->nextErrorsAfter = nextErrorsAfter;
    return copy;
  }
};

// Error numbers as the platform's lister reports them: errno values, or the system's error
// codes on Windows.
#ifdef Q_OS_WIN
constexpr int kAccessDenied = 5;   // ERROR_ACCESS_DENIED
constexpr int kNameTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE
constexpr int kNotFound = 2;       // ERROR_FILE_NOT_FOUND
constexpr int kIoError = 1117;     // ERROR_IO_DEVICE
#else
constexpr int kAccessDenied = EACCES;
constexpr int kNameTooLong = ENAMETOOLONG;
constexpr int kNotFound = ENOENT;
constexpr int kIoError = EIO;
#endif

class WalkErrors : public WalkTree {
 protected:
  QStringList WalkWith(FailingLister& lister, WalkErrorAnswer answer) {
    WalkContext context{lister, view_, nullptr, [&](const WalkError& e) {
                          errors_.push_back(e);
                          return answer;
                        }};
    context.ListingThreads = GetParam();
    context.MakeLister = [&lister] { return lister.Clone(); };
    std::vector<FileEntry> files;
    result_ = GetFileList(root_, files, {QStringLiteral(".mp3")}, SubFolderState::Ticked, context);
    terminated_ = context.Terminated;
    QStringList paths;
    for (const FileEntry& e : files) paths << e.Path;
    files_ = files;
    return paths;
  }
  std::vector<WalkError> errors_;
  bool terminated_ = false;
};

TEST_P(WalkErrors, AFolderThatCannotBeListedIsLeftOutAfterTheQuestion) {
  FailingLister lister;
  lister.openErrors[QStringLiteral("sub1")] = kAccessDenied;
  const QStringList paths = WalkWith(lister, WalkErrorAnswer::Skip);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].Number, kAccessDenied);
  EXPECT_EQ(errors_[0].Description, PlatformErrorText(kAccessDenied));
  EXPECT_EQ(errors_[0].Folder, P(QStringLiteral("sub1")) + kSep);
  EXPECT_EQ(errors_[0].Name, QString());
  QStringList expected = Expected(root_, true);
  expected.removeIf([&](const QString& p) { return p.startsWith(P(QStringLiteral("sub1")) + kSep); });
  EXPECT_EQ(paths, expected);
  EXPECT_FALSE(terminated_);
}

TEST_P(WalkErrors, UnusableNamesAreSkippedWithoutAQuestion) {
  FailingLister lister;
  lister.openErrors[QStringLiteral("sub1")] = kNameTooLong;
  lister.openErrors[QStringLiteral("sub2")] = kNotFound;
  lister.attributeErrors[QStringLiteral("notes.txt")] = kNotFound;
  const QStringList paths = WalkWith(lister, WalkErrorAnswer::Terminate);
  EXPECT_TRUE(errors_.empty());
  EXPECT_FALSE(terminated_);
  EXPECT_FALSE(paths.contains(P(QStringLiteral("sub1/s1.mp3"))));
  EXPECT_FALSE(paths.contains(P(QStringLiteral("sub2/s2.mp3"))));
  EXPECT_TRUE(paths.contains(P(QStringLiteral("x.mp3/inner.mp3"))));
}

TEST_P(WalkErrors, AnEntryWhoseAttributesFailIsTakenAsAFile) {
  FailingLister lister;
  lister.attributeErrors[QStringLiteral("x.mp3")] = kIoError;  // really a folder
  const QStringList paths = WalkWith(lister, WalkErrorAnswer::Skip);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].Number, kIoError);
  EXPECT_EQ(errors_[0].Name, QStringLiteral("x.mp3"));
  EXPECT_EQ(errors_[0].Folder, root_ + kSep);
  EXPECT_TRUE(paths.contains(P(QStringLiteral("x.mp3"))));
  EXPECT_FALSE(paths.contains(P(QStringLiteral("x.mp3/inner.mp3"))));
}

TEST_P(WalkErrors, AFileWhoseTimeFailsStaysWithoutATime) {
  FailingLister lister;
  lister.timeErrors[QStringLiteral("a.mp3")] = kIoError;
  const QStringList paths = WalkWith(lister, WalkErrorAnswer::Skip);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(paths, Expected(root_, true));
  for (const FileEntry& e : files_)
    EXPECT_EQ(e.Modified.isValid(), e.Path != P(QStringLiteral("a.mp3"))) << e.Path.toStdString();
}

TEST_P(WalkErrors, AListingThatFailsPartWayKeepsWhatItGave) {
  // The root's listing fails right after its first entry; that entry stays, and when it
  // is a folder it is still walked.
  FailingLister lister;
  const QStringList rootListing = FileSystemOrder(root_);
  ASSERT_FALSE(rootListing.isEmpty());
  const QString first = rootListing.front();
  lister.nextErrorsAfter[first] = kIoError;
  const QStringList paths = WalkWith(lister, WalkErrorAnswer::Skip);
  const QString firstPath = root_ + kSep + first;
  QStringList expected;
  if (QFileInfo(firstPath).isDir()) expected = Expected(firstPath, true);
  else if (first.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)) expected << firstPath;
  EXPECT_EQ(paths, expected);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].Number, kIoError);
  // The folder failed, not the entry listed before: the error names no entry.
  EXPECT_EQ(errors_[0].Folder, root_ + kSep);
  EXPECT_EQ(errors_[0].Name, QString());

  FailingLister failsAtOnce;
  failsAtOnce.nextErrorsAfter[QString()] = kIoError;  // before any entry: nothing is found
  errors_.clear();
  EXPECT_TRUE(WalkWith(failsAtOnce, WalkErrorAnswer::Skip).isEmpty());
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].Name, QString());
}

TEST_P(WalkErrors, TerminateStopsTheWalkAtOnce) {
  FailingLister lister;
  lister.openErrors[QStringLiteral("sub1")] = kIoError;
  lister.openErrors[QStringLiteral("sub2")] = kIoError;
  const QStringList paths = WalkWith(lister, WalkErrorAnswer::Terminate);
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(terminated_);
  EXPECT_EQ(result_, 0);
}

TEST(WalkErrorBox, FiveLinesRetryAndCancel) {
  const WalkError error{13, QStringLiteral("Permission denied"), QStringLiteral("/m/a/"),
                        QStringLiteral("b.mp3")};
  const QString text = WalkErrorText(error);
  EXPECT_EQ(text, QStringLiteral("Norvikにてエラーが発生しました\r\n13:Permission denied\r\n"
                                 "検索Path= /m/a/\r\nFileName= b.mp3\r\n"
                                 "このままプログラムを実行してみますか？"));
  testing::ScriptedPrompt prompt;
  prompt.answers = {PromptAnswer::Retry, PromptAnswer::Cancel};
  EXPECT_EQ(AskAboutWalkError(prompt, error), WalkErrorAnswer::Skip);
  EXPECT_EQ(AskAboutWalkError(prompt, error), WalkErrorAnswer::Terminate);
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[0].title, QStringLiteral("Err_GetFileList"));
  EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::RetryCancel);
  EXPECT_EQ(prompt.messages[0].text, text);
}

INSTANTIATE_TEST_SUITE_P(ListedByTheWalk, WalkTree, ::testing::Values(0));
INSTANTIATE_TEST_SUITE_P(ListedAhead, WalkTree, ::testing::Values(4));
INSTANTIATE_TEST_SUITE_P(ListedByTheWalk, WalkErrors, ::testing::Values(0));
INSTANTIATE_TEST_SUITE_P(ListedAhead, WalkErrors, ::testing::Values(4));

}  // namespace
}  // namespace norvik
