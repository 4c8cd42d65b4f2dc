// The database build against a bare read loop over the same generated tree.
//
//   bench_build [N] [--peak-files M] [--dir DIR] [--keep]
//
// N files (default 20,000) are generated once; after a warm-up, the whole BuildDatabase
// (walk, tags, mp3db.txt, the progress window created but hidden, a real event pass per
// folder and per file) is timed next to a loop that only opens each file, reads its first
// 10 bytes, its ID3v2 tag and its last 128 bytes, and closes it. Best of three each. Then
// a child process builds an M-file tree (default 100,000; 0 skips it) and reports its peak
// resident memory, so that figure holds nothing of the parent's.
// Goals: the build at 60 % or more of the bare loop's rate; 100 MB or less for 100,000 files.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "db/build.h"
#include "db/buildprogresswindow_ui.h"
#include "support/corpus.h"
#include "support/peakmemory.h"

// Where the C library has no such flags (MinGW has no O_CLOEXEC; only it has O_BINARY,
// without which its read() would translate CR LF).
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace {

using namespace norvik;

// BuildProgressWindow exists and gets every call, but is never shown.
class HiddenProgressWindow final : public ProgressView {
 public:
  void Show() override {}
  void Hide() override { BuildProgressWindow::Instance().Hide(); }
  void SetCaption(const QString& c) override { BuildProgressWindow::Instance().SetCaption(c); }
  void SetLabel(const QString& t) override { BuildProgressWindow::Instance().SetLabel(t); }
  void SetProgress(qint64 d, qint64 t) override {
    BuildProgressWindow::Instance().SetProgress(d, t);
  }
};

class SilentPrompt final : public UserPrompt {
 public:
  PromptAnswer ShowMessage(const QString& text, const QString&, PromptButtons, PromptIcon) override {
    std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
    return PromptAnswer::Ok;
  }
  QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
  QString ChooseSaveFile(const QString&, const QString&, const QString&) override { return {}; }
};

std::vector<QByteArray> ListFiles(const QString& root) {
  auto lister = MakePlatformLister();
  NullProgressView view;
  WalkContext context{*lister, view, nullptr, nullptr};
  std::vector<FileEntry> files;
  GetFileList(root, files, {TrackExtension()}, 1, context);
  std::vector<QByteArray> paths;
  paths.reserve(files.size());
  for (const FileEntry& e : files) paths.push_back(QFile::encodeName(e.Path));
  return paths;
}

// Opens each file, reads 10 bytes, the tag those announce, the last 128 bytes; closes it.
double BareLoop(const std::vector<QByteArray>& paths, qint64& bytesRead) {
  static std::vector<char> buffer(4 << 20);
  QElapsedTimer clock;
  clock.start();
  bytesRead = 0;
  for (const QByteArray& p : paths) {
    const int fd = ::open(p.constData(), O_RDONLY | O_BINARY | O_CLOEXEC);
    if (fd < 0) continue;
    unsigned char head[10];
    if (::read(fd, head, 10) == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3') {
      const size_t size = (size_t(head[6] & 0x7F) << 21) | (size_t(head[7] & 0x7F) << 14) |
                          (size_t(head[8] & 0x7F) << 7) | size_t(head[9] & 0x7F);
      const ssize_t got = ::read(fd, buffer.data(), qMin(size, buffer.size()));
      if (got > 0) bytesRead += got;
    }
    char tail[128];
    if (::lseek(fd, -128, SEEK_END) >= 0 && ::read(fd, tail, 128) == 128) bytesRead += 128;
    ::close(fd);
  }
  return clock.nsecsElapsed() / 1e9;
}

BuildSettings Settings(const QString& root, const QString& db, ProgressView& view,
                       UserPrompt& prompt) {
  BuildSettings s;
  s.Folder = root;
  s.SubFolders = 1;
  s.DatabasePath = db;
  s.View = &view;
  s.ProcessEvents = [] { QCoreApplication::processEvents(); };
  s.Prompt = &prompt;
  return s;
}

double TimedBuild(const QString& root, const QString& db, ProgressView& view) {
  SilentPrompt prompt;
  QElapsedTimer clock;
  clock.start();
  const BuildOutcome outcome = BuildDatabase(Settings(root, db, view, prompt));
  const double s = clock.nsecsElapsed() / 1e9;
  if (outcome != BuildOutcome::Completed) std::fprintf(stderr, "build did not complete\n");
  return s;
}

qint64 LineCount(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return f.readAll().count("\r\n");
}

// The child: one build of root, then its peak resident memory.
int PeakChild(const QString& root, const QString& db) {
  HiddenProgressWindow view;
  TimedBuild(root, db, view);
  std::printf("%llu %lld\n", static_cast<unsigned long long>(bench::PeakResidentBytes()),
              static_cast<long long>(LineCount(db)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.value(0) == QLatin1String("--peak-child")) return PeakChild(args.value(1), args.value(2));

  int files = 20000;
  int peakFiles = 100000;
  QString base;
  bool keep = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--peak-files")) peakFiles = args.value(++i).toInt();
    else if (args[i] == QLatin1String("--dir")) base = args.value(++i);
    else if (args[i] == QLatin1String("--keep")) keep = true;
    else files = args[i].toInt();
  }
  QTemporaryDir temp(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/norvik-bench-XXXXXX")
                                    : base + QStringLiteral("/norvik-bench-XXXXXX"));
  temp.setAutoRemove(!keep);
  const QString root = temp.filePath(QStringLiteral("tree"));
  const QString db = temp.filePath(QStringLiteral("mp3db.txt"));

  QElapsedTimer clock;
  clock.start();
  const bench::CorpusInfo info = bench::GenerateCorpus(root, files);
  std::printf("corpus: %lld files, %lld folders, %.1f MB, generated in %.1f s\n",
              static_cast<long long>(info.Files), static_cast<long long>(info.Folders),
              info.Bytes / 1e6, clock.elapsed() / 1e3);

  const std::vector<QByteArray> paths = ListFiles(root);
  HiddenProgressWindow hidden;
  qint64 bytes = 0;
  BareLoop(paths, bytes);  // warm the cache
  TimedBuild(root, db, hidden);
  double bare = 1e9, build = 1e9;
  for (int run = 0; run < 3; ++run) {
    bare = qMin(bare, BareLoop(paths, bytes));
    build = qMin(build, TimedBuild(root, db, hidden));
  }
  const double n = double(paths.size());
  std::printf("bare loop:         %8.0f files/s  (%.3f s, %.1f MB read)\n", n / bare, bare, bytes / 1e6);
  std::printf("BuildDatabase:     %8.0f files/s  (%.3f s, %lld lines)\n", n / build, build,
              static_cast<long long>(LineCount(db)));
  std::printf("ratio:             %8.1f %%   (goal >= 60 %%)\n", 100.0 * bare / build);
  // For information: the same build with the window shown (offscreen here).
  const double visible = TimedBuild(root, db, BuildProgressWindow::Instance());
  std::printf("with BuildProgressWindow shown:  %8.0f files/s\n", n / visible);

  if (peakFiles > 0) {
    const QString peakRoot = temp.filePath(QStringLiteral("peak"));
    const bench::CorpusInfo peakInfo = bench::GenerateCorpus(peakRoot, peakFiles);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak-child"), peakRoot, temp.filePath(QStringLiteral("peak.txt"))});
    if (!child.waitForFinished(600000)) {
      std::printf("peak: the child did not finish\n");
      return 1;
    }
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
    const double peakMb = out.value(0).toDouble() / (1024.0 * 1024.0);
    std::printf("peak memory:       %8.1f MB for %lld files (%s lines; goal <= 100 MB)\n", peakMb,
                static_cast<long long>(peakInfo.Files), out.value(1).constData());
  }
  return 0;
}
