// The database build over a temporary tree of small generated .mp3 files: batches, walk
// order, cancel in both phases, the open and write failures, the walk's error box, the
// menu command, and the refusal of a second build while one runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#include "common/programfolder.h"
#include "db/build.h"
#include "db/cancelflag.h"
#include "db/dbfile.h"
#include "support/scriptedprompt.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace norvik {
namespace {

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

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

QList<QByteArray> Lines(const QString& path) {
  QByteArray all = ReadAll(path);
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
    SetCancelFlag(true);  // every build clears it first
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
      Write(d.filePath(name), TrackBytes("Title " + QByteArray::number(i), i % 2 ? "Solo" : ""));
    }
    Write(d.filePath(QStringLiteral("cover.jpg")), "jpeg");
  }

  BuildSettings Settings() {
    BuildSettings s;
    s.Folder = root_;
    s.SubFolders = 1;
    s.DatabasePath = db_;
    s.View = &log_;
    s.ProcessEvents = [this] {
      ++passes_;
      if (onPass_) onPass_();
    };
    s.Prompt = &prompt_;
    s.DiscardCache = [this] { ++discards_; };
    s.Terminate = [this] { ++terminations_; };
    return s;
  }

  // The paths the walk gives, in walk order.
  QStringList WalkOrder() {
    const bool cancel = CancelFlag();
    SetCancelFlag(false);
    auto lister = MakePlatformLister();
    NullProgressView view;
    WalkContext context{*lister, view, nullptr, nullptr};
    std::vector<FileEntry> files;
    GetFileList(root_, files, {QStringLiteral(".mp3")}, 1, context);
    QStringList paths;
    for (const FileEntry& e : files) paths << e.Path;
    SetCancelFlag(cancel);
    return paths;
  }

  // How many files have been announced in the tag phase so far.
  int Announced() const {
    int n = 0;
    for (const QString& l : log_.labels) n += l.endsWith(TagLabelSuffix()) ? 1 : 0;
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
  // At each file's event pass, the lines already in the file: full batches only.
  std::vector<int> linesAtPass;
  onPass_ = [&] {
    if (!log_.labels.isEmpty() && log_.labels.back().endsWith(TagLabelSuffix()))
      linesAtPass.push_back(int(Lines(db_).size()));
  };
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  ASSERT_EQ(linesAtPass.size(), 25u);
  for (int j = 0; j < 25; ++j) EXPECT_EQ(linesAtPass[size_t(j)], j / 10 * 10) << "file " << j + 1;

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
  EXPECT_FALSE(CancelFlag());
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
  EXPECT_EQ(handed[0] + handed[1] + handed[2], ReadAll(db_));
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

TEST_F(Build, AnEmptyTreeLeavesAnEmptyDatabaseAndCompletes) {
  Write(db_, "old line\r\n");
  QDir(music_.path()).mkpath(QStringLiteral("nothing/here"));
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  EXPECT_TRUE(QFileInfo::exists(db_));
  EXPECT_EQ(ReadAll(db_), QByteArray());
}

TEST_F(Build, CancelDuringTheWalkLeavesTheDatabaseAsItWas) {
  MakeTree(25);
  const QByteArray before = QByteArray("old\tdata\t\t\t/x.mp3\r\n\xE3\x81\x82 tail");
  Write(db_, before);
  onPass_ = [&] {
    if (passes_ == 2) SetCancelFlag(true);  // at the second folder
  };
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::CancelledInWalk);
  EXPECT_EQ(ReadAll(db_), before);
  EXPECT_EQ(Announced(), 0);
  EXPECT_FALSE(log_.visible);
  EXPECT_EQ(discards_, 1);
  EXPECT_FALSE(log_.events.contains(QStringLiteral("caption ID3タグ情報を取得中")));
}

TEST_F(Build, CancelAtTheTwentyThirdFileKeepsTwentyLinesThenABuildRunsNormally) {
  MakeTree(25);
  onPass_ = [&] {
    if (Announced() == 23) SetCancelFlag(true);
  };
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::CancelledInTags);
  const QStringList order = WalkOrder();
  const QList<QByteArray> lines = Lines(db_);
  ASSERT_EQ(lines.size(), 20);
  EXPECT_EQ(QString::fromUtf8(lines[19].split('\t').value(4)), order[19]);
  EXPECT_FALSE(log_.visible);
  EXPECT_EQ(discards_, 1);

  // The next build clears the flag it finds set and runs to its end.
  onPass_ = nullptr;
  EXPECT_TRUE(CancelFlag());
  EXPECT_EQ(BuildDatabase(Settings()), BuildOutcome::Completed);
  EXPECT_EQ(Lines(db_).size(), 25);
  EXPECT_EQ(discards_, 2);
}

TEST_F(Build, ADatabaseThatCannotBeOpenedIsReportedAfterTheWindowIsHidden) {
  MakeTree(4);
  const QString inMissingFolder = QDir::toNativeSeparators(program_.filePath(QStringLiteral("no/mp3db.txt")));
  const QString aFolder = QDir::toNativeSeparators(program_.path());
  for (const QString& path : {inMissingFolder, aFolder}) {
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
    ASSERT_GE(log_.events.size(), 2);
    EXPECT_EQ(log_.events.mid(log_.events.size() - 2),
              (QStringList{QStringLiteral("hide"), QStringLiteral("message ")}));
    EXPECT_FALSE(log_.visible);
  }
  EXPECT_FALSE(QFileInfo::exists(inMissingFolder));
  EXPECT_EQ(discards_, 2);
  EXPECT_EQ(Announced(), 0);
}

#ifdef Q_OS_LINUX
TEST_F(Build, AFailedWriteStopsTheBuild) {
  // /dev/full opens, and every write to it fails with "no space left".
  for (int count : {25, 5}) {  // a full batch first, or only the final partial one
    QTemporaryDir tree;
    root_ = QDir::toNativeSeparators(tree.path());
    for (int i = 0; i < count; ++i)
      Write(tree.filePath(QStringLiteral("t%1.mp3").arg(i)), TrackBytes("t"));
    log_.labels.clear();
    prompt_.inner.messages.clear();
    BuildSettings s = Settings();
    s.DatabasePath = QStringLiteral("/dev/full");
    EXPECT_EQ(BuildDatabase(s), BuildOutcome::WriteFailed) << count;
    ASSERT_EQ(prompt_.inner.messages.size(), 1u);
    EXPECT_TRUE(prompt_.inner.messages[0].text.startsWith(QString::number(ENOSPC) + u' '))
        << prompt_.inner.messages[0].text.toStdString();
    EXPECT_EQ(Announced(), count == 25 ? 10 : 5);
    EXPECT_FALSE(log_.visible);
  }
}
#endif

TEST_F(Build, WalkErrorsAskRetryOrCancel) {
  MakeTree(8);
  const QByteArray before = "before\r\n";
  Write(db_, before);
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
  Write(db_, before);
  prompt_.inner.answers = {PromptAnswer::Cancel};
  EXPECT_EQ(BuildDatabase(s), BuildOutcome::Terminated);
  EXPECT_EQ(terminations_, 1);
  EXPECT_EQ(ReadAll(db_), before);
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

TEST_F(Build, MenuCommandAsksFirst) {
  MakeTree(3);
  const QByteArray before = "before\r\n";
  Write(db_, before);
  QStringList hooks;
  const auto busy = [&](bool on) { hooks << (on ? QStringLiteral("busy") : QStringLiteral("normal")); };
  const auto repaint = [&] { hooks << QStringLiteral("repaint"); };

  prompt_.inner.answers = {PromptAnswer::Cancel};
  EXPECT_FALSE(RunBuildCommand(Settings(), busy, repaint).has_value());
  EXPECT_EQ(hooks, (QStringList{QStringLiteral("busy"), QStringLiteral("normal")}));
  EXPECT_EQ(ReadAll(db_), before);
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
  s.SubFolders = 0;
  EXPECT_EQ(BuildDatabase(s), BuildOutcome::Completed);
  const QList<QByteArray> lines = Lines(db_);
  ASSERT_EQ(lines.size(), 2);
  for (const QByteArray& l : lines)
    EXPECT_EQ(QFileInfo(QString::fromUtf8(l.split('\t').value(4))).absolutePath(),
              QFileInfo(music_.path()).absoluteFilePath());
}

}  // namespace
}  // namespace norvik
