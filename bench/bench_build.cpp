// The database build against read loops over the same generated tree, in one run.
//
//   bench_build [N] [--peak-files M] [--dir DIR] [--keep] [--no-cold]
//
// With NORVIK_BENCH_ONLY_BUILD=W set, it only times ten builds on W threads and three walks
// each on one thread and listing ahead on W (for a profiler).
//
// N files (default 200,000) are generated once. Anchors, each best of three after a warm-up:
//  - the bare loop: opens each file, reads what the build reads (the ID3v2 header, the frames
//    up to the first one the build steps over, e.g. a picture, and the last 128 bytes) and
//    closes it; once on one thread, once on every core;
//  - TagLib reading the same fields on every core (when TagLib was found at configure time);
//  - the former anchor, which read whole tags pictures included, for comparison.
// The whole BuildDatabase (walk, tags, mp3db.txt written atomically, the progress window
// created but hidden, a real event pass per folder and at the window's pace in the tag
// phase) is timed on one thread
// and on every core. The atomic replacement (temporary file, fsync, rename) is timed against
// a direct write of the same batches. Cold-cache figures when the page cache can be dropped
// (root). Then child processes build an M-file tree (default 100,000; 0 skips it) on one
// thread and on every core and report their peak memory.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "db/build.h"
#include "db/buildprogresswindow_ui.h"
#include "db/eventpacer.h"
#include "db/recordpipeline.h"
#include "db/writeback.h"
#include "support/buildrun.h"
#include "support/corpus.h"
#include "support/peakmemory.h"
#include "support/threadpool.h"
#ifdef NORVIK_BENCH_TAGLIB
#include "taglib/taglibscan.h"
#endif

namespace {

using namespace norvik;

using bench::DropPageCache;
using bench::HiddenWindow;
using bench::SilentPrompt;

// The tree's files as the build walks it, with folders listed ahead on threads threads.
std::vector<QByteArray> ListFiles(const QString& root, int threads = 1) {
  auto lister = MakePlatformLister();
  NullProgressView view;
  WalkContext context{*lister, view, nullptr, nullptr};
  context.ReadModified = false;  // as the build walks
  context.ListingThreads = threads;
  context.MakeLister = MakePlatformLister;
  std::vector<FileEntry> files;
  GetFileList(root, files, {TrackExtension()}, 1, context);
  std::vector<QByteArray> paths;
  paths.reserve(files.size());
  for (const FileEntry& e : files) paths.push_back(QFile::encodeName(e.Path));
  return paths;
}

#ifdef _WIN32
using ReadSize = int;
ReadSize ReadAt(int fd, void* dst, unsigned count, long long offset) {
  if (::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return ::_read(fd, dst, count);
}
int OpenForReading(const char* path) { return ::_open(path, _O_RDONLY | _O_BINARY); }
void CloseFile(int fd) { ::_close(fd); }
long long FileSize(int fd) { return ::_lseeki64(fd, 0, SEEK_END); }
#else
using ReadSize = ssize_t;
ReadSize ReadAt(int fd, void* dst, size_t count, off_t offset) { return ::pread(fd, dst, count, offset); }
int OpenForReading(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }
void CloseFile(int fd) { ::close(fd); }
long long FileSize(int fd) { return ::lseek(fd, 0, SEEK_END); }
#endif

std::uint32_t BigEndian(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint32_t Syncsafe(const unsigned char* p) {
  return (std::uint32_t(p[0] & 0x7F) << 21) | (std::uint32_t(p[1] & 0x7F) << 14) |
         (std::uint32_t(p[2] & 0x7F) << 7) | std::uint32_t(p[3] & 0x7F);
}

// Frames whose bodies the build reads: text frames and comments. Anything else (a picture)
// it steps over.
bool IsReadFrame(const unsigned char* id) {
  return id[0] == 'T' || (id[0] == 'C' && id[1] == 'O' && id[2] == 'M' && id[3] == 'M');
}

// What the build reads of one file, in the reads it makes: a first block of 8 KB (the
// ID3v2 header and the frames it holds), further bytes only where a frame the build reads
// goes on past it, up to the first frame the build steps over or the padding; then the last
// 128 bytes. Returns the bytes read.
qint64 ReadLikeTheBuild(const QByteArray& path, std::vector<char>& buffer) {
  const int fd = OpenForReading(path.constData());
  if (fd < 0) return 0;
  constexpr std::uint32_t kBlock = 8192;
  qint64 bytes = 0;
  const auto* block = reinterpret_cast<const unsigned char*>(buffer.data());
  const ReadSize got = ReadAt(fd, buffer.data(), kBlock, 0);
  if (got >= 10 && block[0] == 'I' && block[1] == 'D' && block[2] == '3') {
    bytes += got;
    const bool v24 = block[3] == 4;
    const std::uint32_t tagEnd = 10 + Syncsafe(block + 6);
    std::uint32_t have = std::uint32_t(got);  // bytes of the file in the buffer, from 0
    std::uint32_t at = 10;
    while (at + 10 <= tagEnd && at + 10 <= buffer.size()) {
      if (at + 10 > have) {
        const ReadSize more = ReadAt(fd, buffer.data() + have, kBlock, have);
        if (more <= 0) break;
        bytes += more;
        have += std::uint32_t(more);
        continue;
      }
      const unsigned char* frame = block + at;
      if (frame[0] == 0 || !IsReadFrame(frame)) break;
      const std::uint32_t size = v24 ? Syncsafe(frame + 4) : BigEndian(frame + 4);
      if (at + 10 + size > tagEnd || at + 10 + size > buffer.size()) break;
      if (at + 10 + size > have) {
        const ReadSize more = ReadAt(fd, buffer.data() + have, at + 10 + size - have, have);
        if (more <= 0) break;
        bytes += more;
        have += std::uint32_t(more);
      }
      at += 10 + size;
    }
  } else if (got > 0) {
    bytes += got;
  }
  char tail[128];
  const long long size = FileSize(fd);
  if (size >= 128 && ReadAt(fd, tail, 128, size - 128) == 128) bytes += 128;
  CloseFile(fd);
  return bytes;
}

// The former anchor: the ID3v2 header, then the whole tag in one read (pictures included),
// then the last 128 bytes.
qint64 ReadWholeTag(const QByteArray& path, std::vector<char>& buffer) {
  const int fd = OpenForReading(path.constData());
  if (fd < 0) return 0;
  qint64 bytes = 0;
  unsigned char head[10];
  if (ReadAt(fd, head, 10, 0) == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3') {
    const std::uint32_t size = std::min<std::uint32_t>(Syncsafe(head + 6), std::uint32_t(buffer.size()));
    const ReadSize got = ReadAt(fd, buffer.data(), size, 10);
    if (got > 0) bytes += got;
  }
  char tail[128];
  const long long size = FileSize(fd);
  if (size >= 128 && ReadAt(fd, tail, 128, size - 128) == 128) bytes += 128;
  CloseFile(fd);
  return bytes;
}

using FileReader = qint64 (*)(const QByteArray&, std::vector<char>&);

// Runs read over every path on threads threads; seconds taken.
double ReadLoop(const std::vector<QByteArray>& paths, int threads, FileReader read, qint64& bytesRead) {
  std::atomic<std::size_t> next{0};
  std::atomic<qint64> total{0};
  const auto work = [&] {
    std::vector<char> buffer(4 << 20);
    qint64 bytes = 0;
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < paths.size();)
      bytes += read(paths[i], buffer);
    total += bytes;
  };
  const double seconds = bench::TimeOnThreads(threads, work);
  bytesRead = total;
  return seconds;
}

BuildSettings Settings(const QString& root, const QString& db, ProgressView& view,
                       UserPrompt& prompt, int workers) {
  BuildSettings s;
  s.Folder = root;
  s.SubFolders = 1;
  s.DatabasePath = db;
  s.View = &view;
  s.ProcessEvents = [] { QCoreApplication::processEvents(); };
  s.Prompt = &prompt;
  s.Workers = workers;
  s.Full = true;  // every run reads every file: a full build, never an update
  return s;
}

double TimedBuild(const QString& root, const QString& db, ProgressView& view, int workers) {
  SilentPrompt prompt;
  QElapsedTimer clock;
  clock.start();
  const BuildOutcome outcome = BuildDatabase(Settings(root, db, view, prompt, workers));
  const double s = clock.nsecsElapsed() / 1e9;
  if (outcome != BuildOutcome::Completed) std::fprintf(stderr, "build did not complete\n");
  return s;
}

qint64 LineCount(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return f.readAll().count("\r\n");
}

double Best(int runs, const std::function<double()>& run) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, run());
  return best;
}

// The database's bytes in batches of ten lines, as the build hands them to the file.
std::vector<QByteArray> Batches(const QString& db) {
  QFile f(db);
  std::vector<QByteArray> batches;
  if (!f.open(QIODevice::ReadOnly)) return batches;
  const QByteArray all = f.readAll();
  qsizetype from = 0;
  while (from < all.size()) {
    qsizetype to = from;
    for (int line = 0; line < kBatchSize && to < all.size(); ++line) {
      const qsizetype end = all.indexOf("\r\n", to);
      to = end < 0 ? all.size() : end + 2;
    }
    batches.push_back(all.mid(from, to - from));
    from = to;
  }
  return batches;
}

// The batches written straight into the file (truncated first), flushed per batch, as the
// build wrote before it replaced the database atomically.
double DirectWrite(const std::vector<QByteArray>& batches, const QString& path) {
  QElapsedTimer clock;
  clock.start();
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1e9;
  for (const QByteArray& b : batches) {
    f.write(b);
    f.flush();
  }
  f.close();
  return clock.nsecsElapsed() / 1e9;
}

// The same as the build writes it: through a temporary file that is handed to the disk
// MiB by MiB while it is written, synced and renamed over the target.
double AtomicWrite(const std::vector<QByteArray>& batches, const QString& path) {
  QElapsedTimer clock;
  clock.start();
  QSaveFile f(path);
  f.setDirectWriteFallback(false);
  if (!f.open(QIODevice::WriteOnly)) return 1e9;
  WriteBackPacer writeBack(qint64(1) << 20);  // as the build hands its bytes to the disk
  for (const QByteArray& b : batches) {
    f.write(b);
    f.flush();
    writeBack.Written(f.handle(), f.pos());
  }
  if (!f.commit()) return 1e9;
  return clock.nsecsElapsed() / 1e9;
}

// The child: one build of root, then its peak resident memory and the lines written.
int PeakChild(const QString& root, const QString& db, int workers) {
  HiddenWindow view;
  TimedBuild(root, db, view, workers);
  std::printf("%.1f %lld\n", bench::PeakResidentMegabytes(), static_cast<long long>(LineCount(db)));
  return 0;
}

bool PeakOf(const QString& root, const QString& db, int workers, double& mb, QByteArray& lines) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--peak-child"), root, db, QString::number(workers)});
  if (!child.waitForFinished(600000)) return false;
  const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
  mb = out.value(0).toDouble();
  lines = out.value(1);
  return true;
}

void Rate(const char* what, double n, double seconds, const char* extra = "") {
  std::printf("%-34s %9.0f files/s  (%.3f s)%s\n", what, n / seconds, seconds, extra);
}

void Goal(const char* what, double percent, double goal, const char* anchor) {
  std::printf("%-34s %8.1f %%   (goal >= %.0f %% of %s) %s\n", what, percent, goal, anchor,
              percent >= goal ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.value(0) == QLatin1String("--peak-child"))
    return PeakChild(args.value(1), args.value(2), args.value(3).toInt());

  int files = 200000;
  int peakFiles = 100000;
  QString base;
  bool keep = false;
  bool cold = true;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--peak-files")) peakFiles = args.value(++i).toInt();
    else if (args[i] == QLatin1String("--dir")) base = args.value(++i);
    else if (args[i] == QLatin1String("--keep")) keep = true;
    else if (args[i] == QLatin1String("--no-cold")) cold = false;
    else files = args[i].toInt();
  }
  QTemporaryDir temp(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/norvik-bench-XXXXXX")
                                    : base + QStringLiteral("/norvik-bench-XXXXXX"));
  if (!temp.isValid()) {
    std::fprintf(stderr, "bench_build: cannot make a folder for the tree (%s)\n",
                 qPrintable(temp.errorString()));
    return 1;
  }
  temp.setAutoRemove(!keep);
  const QString root = temp.filePath(QStringLiteral("tree"));
  const QString db = temp.filePath(QStringLiteral("mp3db.txt"));
  // The anchors run on every core; the build with the threads it takes by default.
  const int cores = std::max(1, QThread::idealThreadCount());
  const int workers = RecordPipeline::DefaultWorkers();

  QElapsedTimer clock;
  clock.start();
  const bench::CorpusInfo info = bench::GenerateCorpus(root, files);
  std::printf("corpus: %lld files, %lld folders, %.1f MB, generated in %.1f s; %d cores, the build on %d workers\n",
              static_cast<long long>(info.Files), static_cast<long long>(info.Folders),
              info.Bytes / 1e6, clock.elapsed() / 1e3, cores, workers);

  const std::vector<QByteArray> paths = ListFiles(root);
  const double n = double(paths.size());
  HiddenWindow hidden;
  if (qEnvironmentVariableIsSet("NORVIK_BENCH_ONLY_BUILD")) {  // for a profiler
    const int only = qEnvironmentVariableIntValue("NORVIK_BENCH_ONLY_BUILD");
    for (int i = 0; i < 10; ++i) Rate("BuildDatabase:", n, TimedBuild(root, db, hidden, only));
    for (int threads : {1, only}) {
      for (int i = 0; i < 3; ++i) {
        QElapsedTimer walkClock;
        walkClock.start();
        ListFiles(root, threads);
        Rate(threads == 1 ? "walk, 1 thread:" : "walk, listing ahead:", n, walkClock.nsecsElapsed() / 1e9);
      }
    }
    return 0;
  }
  qint64 bytes = 0;
  ReadLoop(paths, cores, ReadWholeTag, bytes);  // warm the cache
  TimedBuild(root, db, hidden, workers);

  qint64 bareBytes = 0, wholeBytes = 0;
  const double bare1 = Best(3, [&] { return ReadLoop(paths, 1, ReadLikeTheBuild, bareBytes); });
  const double bareN = Best(3, [&] { return ReadLoop(paths, cores, ReadLikeTheBuild, bytes); });
  const double whole1 = Best(3, [&] { return ReadLoop(paths, 1, ReadWholeTag, wholeBytes); });
  const double build1 = Best(3, [&] { return TimedBuild(root, db, hidden, 1); });
  const double buildN = Best(3, [&] { return TimedBuild(root, db, hidden, workers); });
  const qint64 lines = LineCount(db);

  char note[128];
  std::printf("-- warm cache\n");
  std::snprintf(note, sizeof note, ", %.1f MB read", bareBytes / 1e6);
  Rate("bare loop, 1 thread:", n, bare1, note);
  Rate("bare loop, all cores:", n, bareN);
  std::snprintf(note, sizeof note, ", %.1f MB read (former anchor)", wholeBytes / 1e6);
  Rate("whole-tag loop, 1 thread:", n, whole1, note);
#ifdef NORVIK_BENCH_TAGLIB
  long long taglibFields = 0;
  bench::TagLibScan(paths, cores, taglibFields);  // its own warm-up
  const double taglibN = Best(3, [&] { return bench::TagLibScan(paths, cores, taglibFields); });
  Rate("TagLib, all cores:", n, taglibN);
#endif
  std::snprintf(note, sizeof note, ", %lld lines", static_cast<long long>(lines));
  Rate("BuildDatabase, 1 thread:", n, build1, note);
  Rate("BuildDatabase, all cores:", n, buildN);
  Goal("build 1 thread / bare 1 thread:", 100.0 * bare1 / build1, 60, "the bare loop");
  Goal("build all cores / bare all cores:", 100.0 * bareN / buildN, 50, "the bare loop");
#ifdef NORVIK_BENCH_TAGLIB
  Goal("build all cores / TagLib all cores:", 100.0 * taglibN / buildN, 100, "TagLib");
#else
  std::printf("TagLib anchor: not built (TagLib not found at configure time)\n");
#endif
  std::printf("%-34s %8.1f %%   (for comparison)\n", "build 1 thread / whole-tag loop:", 100.0 * whole1 / build1);
  {
    // What the writer's thread spends per file outside the tags: the look at the clock, an
    // event pass with the label when one is due (the window stays usable and Cancel is
    // seen), and the walk before the tag phase. Against one pass per file, as before.
    const auto passTime = [&](int intervalMs) {
      EventPacer pacer(intervalMs);
      QElapsedTimer passes;
      passes.start();
      for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!pacer.Due()) continue;
        hidden.SetLabel(QString::fromUtf8(paths[i]) + TagLabelSuffix());
        QCoreApplication::processEvents();
        pacer.Passed();
      }
      return passes.nsecsElapsed() / 1e9;
    };
    const double passS = passTime(kBuildEventIntervalMs);
    const double everyFileS = passTime(0);
    QElapsedTimer walkClock;
    walkClock.start();
    ListFiles(root, workers);
    const double walkS = walkClock.nsecsElapsed() / 1e9;
    std::printf("%-34s %8.2f us per file (event passes every %d ms; %.2f us with one per file), "
                "walk on all cores %.2f us per file: the writer's thread alone allows %.0f files/s\n",
                "writer's fixed costs:", passS / n * 1e6, kBuildEventIntervalMs,
                everyFileS / n * 1e6, walkS / n * 1e6, n / (passS + walkS));
  }

  // The atomic replacement against a direct write of the same batches.
  {
    const std::vector<QByteArray> batches = Batches(db);
    const QString direct = temp.filePath(QStringLiteral("direct.txt"));
    const QString atomic = temp.filePath(QStringLiteral("atomic.txt"));
    const double directS = Best(3, [&] { return DirectWrite(batches, direct); });
    const double atomicS = Best(3, [&] { return AtomicWrite(batches, atomic); });
    // The build with the atomic replacement against the same build writing straight into
    // mp3db.txt: the extra time over what that build would take.
    const double extra = std::max(0.0, atomicS - directS);
    const double percentN = 100.0 * extra / std::max(1e-9, buildN - extra);
    const double percent1 = 100.0 * extra / std::max(1e-9, build1 - extra);
    std::printf("%-34s %8.1f %%   of the build on all cores, %.1f %% on one thread (+%.1f ms: "
                "%.1f ms atomic, %.1f ms direct; goal <= 5 %%) %s\n",
                "atomic rebuild cost:", percentN, percent1, extra * 1e3, atomicS * 1e3,
                directS * 1e3, percentN <= 5 ? "met" : percent1 <= 5 ? "met on one thread only" : "NOT MET");
  }

  if (!cold) {
    std::printf("-- cold cache: not measured (--no-cold)\n");
  } else if (!DropPageCache()) {
    std::printf("-- cold cache: not measured (dropping the page cache needs root)\n");
  } else {
    std::printf("-- cold cache (page cache dropped before each run)\n");
    const double coldBare = ReadLoop(paths, cores, ReadLikeTheBuild, bytes);
    DropPageCache();
    const double coldBuild = TimedBuild(root, db, hidden, workers);
    Rate("bare loop, all cores, cold:", n, coldBare);
    Rate("BuildDatabase, all cores, cold:", n, coldBuild);
#ifdef NORVIK_BENCH_TAGLIB
    DropPageCache();
    const double coldTaglib = bench::TagLibScan(paths, cores, taglibFields);
    Rate("TagLib, all cores, cold:", n, coldTaglib);
#endif
    std::printf("%-34s %8.1f %%\n", "build / bare loop, cold:", 100.0 * coldBare / coldBuild);
  }

  if (peakFiles > 0) {
    const QString peakRoot = temp.filePath(QStringLiteral("peak"));
    const bench::CorpusInfo peakInfo = bench::GenerateCorpus(peakRoot, peakFiles);
    double one = 0, all = 0;
    QByteArray linesOne, linesAll;
    if (!PeakOf(peakRoot, temp.filePath(QStringLiteral("peak1.txt")), 1, one, linesOne) ||
        !PeakOf(peakRoot, temp.filePath(QStringLiteral("peakN.txt")), workers, all, linesAll)) {
      std::printf("peak: a child did not finish\n");
      return 1;
    }
    // The read-ahead: at most the window of records made and not yet written, and one open
    // file with its 8 KB read window per worker.
    const double allowance = 2.0 + workers * 0.1;
    std::printf("peak memory, 1 thread:             %8.1f MB for %lld files (%s lines)\n", one,
                static_cast<long long>(peakInfo.Files), linesOne.constData());
    std::printf("peak memory, all cores:            %8.1f MB (%s lines; goal <= %.1f MB: the "
                "1-thread figure + %.1f MB read-ahead) %s\n",
                all, linesAll.constData(), one + allowance, allowance,
                all <= one + allowance ? "met" : "NOT MET");
  }
  return 0;
}
