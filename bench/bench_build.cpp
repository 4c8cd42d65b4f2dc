// The database build against read loops over the same generated tree, in one run.
//
//   bench_build [N] [--rounds R] [--peak-files M] [--dir DIR] [--keep] [--no-cold]
//               [--tree TREE]
//
// --tree takes a tree an earlier run generated and kept (--keep) instead of a new one.
// With NORVIK_BENCH_ONLY_BUILD=W set, it only times ten builds on W threads and three walks
// each on one thread and listing ahead on W (for a profiler); with NORVIK_BENCH_ONLY_WALK=W,
// only interleaved walks on one thread and listing ahead on W (at least 2), and the latter
// without labels and event passes.
//
// N files (default 200,000) are generated once, and their list is made once before any
// timing. Every figure is the median of R rounds (default and at least 5) that interleave
// all figures of their group, printed with its minimum and maximum; a ratio is taken round
// by round. The machine may be shared: the spread says how much its load moved a figure.
// Anchors:
//  - the bare loop: opens each file, reads what the build reads, in the same reads (the
//    first 8 KB, then blocks of up to 8 KB over the ID3v2 frames that end at the tag's end,
//    stepping over the bodies of frames such as a picture but reading the block where the
//    next frame header lies, and the last 128 bytes) and closes it; on one thread, and on
//    every core as threads of this process;
//  - the multi-process bare loop, the limit of the machine: the same reads by as many
//    processes as the build has workers, each over a share of whole folders (written before
//    the timing), each with its own descriptor table, started and waiting before the clock
//    starts;
//  - TagLib reading the same fields on every core (when TagLib was found at configure time);
//  - the former anchor, which read whole tags pictures included, for comparison.
// The whole BuildDatabase (walk, tags, mp3db.txt written atomically, the progress window
// created but hidden, a real event pass per folder and at the window's pace in the tag
// phase) is timed on one thread and on its default workers, and the walk alone (the file
// list made, nothing read; labels and event passes as in the build) on one thread and
// listing ahead on the build's workers. The atomic replacement
// (temporary file, fsync, rename) is timed against a direct write of the same batches.
// Cold-cache figures (the page cache dropped before each run) when the process may drop it
// (root): the build against the multi-process loop run cold. Then child processes build an
// M-file tree (default 100,000; 0 skips it) on one thread and on every core and report their
// peak memory.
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
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/resource.h>
#include <time.h>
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
#include "support/rounds.h"
#include "support/threadpool.h"
#ifdef NORVIK_BENCH_TAGLIB
#include "taglib/taglibscan.h"
#endif

namespace {

using namespace norvik;

using bench::DropPageCache;
using bench::HiddenWindow;
using bench::SilentPrompt;

// The tree's files as the build walks it, with folders listed ahead on threads threads;
// with window, each folder is named there and followed by an event pass, as in the build.
std::vector<FileEntry> WalkTree(const QString& root, int threads, ProgressView* window = nullptr) {
  auto lister = MakePlatformLister();
  NullProgressView none;
  ProgressView& view = window != nullptr ? *window : none;
  WalkContext context{*lister, view, nullptr, nullptr};
  if (window != nullptr) context.ProcessEvents = [] { QCoreApplication::processEvents(); };
  context.ReadModified = false;  // as the build walks
  context.ListingThreads = threads > 1 ? threads : 0;
  context.MakeLister = MakePlatformLister;
  std::vector<FileEntry> files;
  GetFileList(root, files, {TrackExtension()}, SubFolderState::Ticked, context);
  return files;
}

// The seconds of one walk (the file list freed outside the time).
double TimedWalk(const QString& root, int threads, ProgressView* window) {
  QElapsedTimer clock;
  clock.start();
  const std::vector<FileEntry> files = WalkTree(root, threads, window);
  return clock.nsecsElapsed() / 1e9;
}

// The tree's files as paths the loops open.
std::vector<QByteArray> ListFiles(const QString& root) {
  const std::vector<FileEntry> files = WalkTree(root, 1);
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

// What the build reads of one file, in the reads it makes (its tag reader's 8 KB window):
// the first 8 KB (the ID3v2 header and the frames it holds); then, frame by frame up to
// the padding or the tag's end, a new block wherever a frame header, or the body of a
// frame the build reads, lies outside the last block (so after a frame it steps over, such
// as a picture, the block where the next frame header lies), of 8 KB or what is left of
// the tag if that is less; bodies larger than a block in one read of their own; and the
// last 128 bytes. Returns the bytes read.
qint64 ReadLikeTheBuild(const QByteArray& path, std::vector<char>& buffer) {
  const int fd = OpenForReading(path.constData());
  if (fd < 0) return 0;
  constexpr std::int64_t kBlock = 8192;
  qint64 bytes = 0;
  char* const block = buffer.data();
  const auto* b = reinterpret_cast<const unsigned char*>(block);
  std::int64_t blockStart = 0, blockEnd = 0;  // the file's bytes the block holds
  std::int64_t tagEnd = -1;                    // where blocks stop once it is known
  const auto fill = [&](std::int64_t at, std::int64_t count) {
    const std::int64_t length = tagEnd > at ? std::clamp(tagEnd - at, count, kBlock) : kBlock;
    const ReadSize got = ReadAt(fd, block, static_cast<std::size_t>(length), at);
    blockStart = at;
    blockEnd = at + std::max<std::int64_t>(got, 0);
    if (got > 0) bytes += got;
    return got > 0;
  };
  // Makes [at, at + count) readable in the block; false at the end of the file.
  const auto need = [&](std::int64_t at, std::int64_t count) {
    if (at >= blockStart && at + count <= blockEnd) return true;
    return fill(at, count) && at + count <= blockEnd;
  };
  if (fill(0, kBlock) && blockEnd >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
    const bool v24 = b[3] == 4;
    tagEnd = 10 + Syncsafe(b + 6);
    for (std::int64_t at = 10; at + 10 <= tagEnd;) {
      if (!need(at, 10)) break;
      const unsigned char* frame = b + (at - blockStart);
      if (frame[0] == 0) break;  // padding
      const std::int64_t size = v24 ? Syncsafe(frame + 4) : BigEndian(frame + 4);
      const bool read = IsReadFrame(frame);
      at += 10;
      if (at + size > tagEnd) break;
      if (read && size > kBlock) {
        std::vector<char> body(static_cast<std::size_t>(size));
        const ReadSize got = ReadAt(fd, body.data(), std::size_t(size), at);
        if (got > 0) bytes += got;
      } else if (read && !need(at, size)) {
        break;
      }
      at += size;
    }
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

// The multi-process bare loop: the limit of the machine for what the build reads. Every
// process has a descriptor table (and a memory map) of its own, so the processes wait for
// nothing of each other's but the file system itself.

// The file list, in walk order, split into count shares of about equal numbers of files,
// each a run of whole folders.
std::vector<std::vector<QByteArray>> SplitByFolders(const std::vector<QByteArray>& paths, int count) {
  std::vector<std::vector<QByteArray>> shares(std::size_t(std::max(count, 1)));
  const auto folderOf = [](const QByteArray& path) {
    return path.left(std::max(path.lastIndexOf('/'), path.lastIndexOf('\\')));
  };
  std::size_t share = 0;
  for (std::size_t i = 0; i < paths.size();) {
    const QByteArray folder = folderOf(paths[i]);
    // A folder goes to the next share once the shares so far hold their part of the files.
    if (share + 1 < shares.size() && i >= paths.size() * (share + 1) / shares.size()) ++share;
    for (; i < paths.size() && folderOf(paths[i]) == folder; ++i) shares[share].push_back(paths[i]);
  }
  return shares;
}

// One process's share: the paths, each ended by a zero byte.
bool WriteShare(const QString& file, const std::vector<QByteArray>& paths) {
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (const QByteArray& p : paths) {
    f.write(p);
    f.write("\0", 1);
  }
  return f.error() == QFileDevice::NoError;
}

qint64 SteadyNanoseconds() {
  // The system's monotonic clock (CLOCK_MONOTONIC; the performance counter on Windows),
  // the same in every process.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The child of the multi-process loop: reads its share of paths, says "ready", waits for a
// byte on its input, reads what the build reads of every file and prints the bytes read and
// the clock when it was done.
int BareChild(const char* shareFile) {
  QFile f(QFile::decodeName(shareFile));
  if (!f.open(QIODevice::ReadOnly)) return 1;
  std::vector<QByteArray> paths;
  for (const QByteArray& p : f.readAll().split('\0'))
    if (!p.isEmpty()) paths.push_back(p);
  std::vector<char> buffer(4 << 20);
  std::printf("ready\n");
  std::fflush(stdout);
  if (std::getchar() == EOF) return 1;
  qint64 bytes = 0;
  for (const QByteArray& p : paths) bytes += ReadLikeTheBuild(p, buffer);
  const qint64 done = SteadyNanoseconds();
  std::printf("%lld %lld\n", static_cast<long long>(bytes), static_cast<long long>(done));
  return 0;
}

// Starts one child per share file, waits until all are ready, calls beforeStart (untimed:
// the cold runs drop the page cache there), then lets them go at once. The seconds from
// then until the last one is done; -1 when a child failed.
double MultiProcessLoop(const QStringList& shareFiles, const std::function<void()>& beforeStart,
                        qint64& bytesRead) {
  std::vector<std::unique_ptr<QProcess>> children;
  for (const QString& share : shareFiles) {
    children.push_back(std::make_unique<QProcess>());
    children.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    children.back()->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-child"), share});
  }
  bool ok = true;
  for (auto& child : children) {
    while (ok && !child->canReadLine()) ok = child->waitForReadyRead(60000);
    if (ok) child->readLine();
  }
  if (beforeStart) beforeStart();
  const qint64 start = SteadyNanoseconds();
  for (auto& child : children) {
    child->write("g", 1);
    child->waitForBytesWritten(60000);
  }
  qint64 last = start;
  bytesRead = 0;
  for (auto& child : children) {
    if (!child->waitForFinished(600000) || child->exitCode() != 0) ok = false;
    const QList<QByteArray> out = child->readAllStandardOutput().trimmed().split(' ');
    bytesRead += out.value(0).toLongLong();
    last = std::max(last, out.value(1).toLongLong());
  }
  if (!ok) {
    std::fprintf(stderr, "bench_build: a child of the multi-process loop failed\n");
    return -1;
  }
  return double(last - start) / 1e9;
}

BuildSettings Settings(const QString& root, const QString& db, ProgressView& view,
                       UserPrompt& prompt, int workers) {
  BuildSettings s = bench::BenchBuildSettings(root, db, view, prompt);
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

// The processor time used so far by this thread and by the whole process, in seconds (for
// the profiling mode; nothing on Windows).
struct CpuTimes {
  double Thread = 0;
  double Process = 0;
};
CpuTimes CpuNow() {
  CpuTimes t;
#ifndef _WIN32
  timespec ts{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0) t.Thread = double(ts.tv_sec) + ts.tv_nsec / 1e9;
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) == 0) {
    t.Process = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
#endif
  return t;
}

void Rate(const char* what, double n, const bench::Spread& s, const char* extra = "") {
  std::printf("%-36s %9.0f files/s  (%.3f s; min %.3f, max %.3f, median of %d)%s\n", what,
              n / s.Median, s.Median, s.Min, s.Max, s.Runs, extra);
}

// A ratio of two figures, round by round, against its goal.
void Goal(const char* what, const bench::Spread& percent, double goal, const char* anchor) {
  std::printf("%-36s %8.1f %%   (min %.1f, max %.1f over %d rounds; goal >= %.0f %% of %s) %s\n",
              what, percent.Median, percent.Min, percent.Max, percent.Runs, goal, anchor,
              percent.Median >= goal ? "met" : "NOT MET");
}
void Compare(const char* what, const bench::Spread& percent, const char* note) {
  std::printf("%-36s %8.1f %%   (min %.1f, max %.1f over %d rounds; %s)\n", what, percent.Median,
              percent.Min, percent.Max, percent.Runs, note);
}

}  // namespace

int main(int argc, char** argv) {
  // The children of the multi-process loop start with as little as they need.
  if (argc == 3 && std::strcmp(argv[1], "--bare-child") == 0) return BareChild(argv[2]);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.value(0) == QLatin1String("--peak-child"))
    return PeakChild(args.value(1), args.value(2), args.value(3).toInt());

  int files = 200000;
  int peakFiles = 100000;
  int rounds = 5;
  QString base;
  QString tree;  // a tree generated before (with --keep), instead of a new one
  bool keep = false;
  bool cold = true;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--peak-files")) peakFiles = args.value(++i).toInt();
    else if (args[i] == QLatin1String("--rounds")) rounds = std::max(5, args.value(++i).toInt());
    else if (args[i] == QLatin1String("--dir")) base = args.value(++i);
    else if (args[i] == QLatin1String("--tree")) tree = args.value(++i);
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
  const QString root = tree.isEmpty() ? temp.filePath(QStringLiteral("tree")) : tree;
  const QString db = temp.filePath(QStringLiteral("mp3db.txt"));
  // The anchors run on every core; the build with the threads it takes by default, and the
  // multi-process loop with as many processes.
  const int cores = std::max(1, QThread::idealThreadCount());
  const int workers = RecordPipeline::DefaultWorkers();

  QElapsedTimer clock;
  clock.start();
  if (tree.isEmpty()) {
    const bench::CorpusInfo info = bench::GenerateCorpus(root, files);
    std::printf("corpus: %lld files, %lld folders, %.1f MB, generated in %.1f s; %d cores, the build on %d workers\n",
                static_cast<long long>(info.Files), static_cast<long long>(info.Folders),
                info.Bytes / 1e6, clock.elapsed() / 1e3, cores, workers);
  } else {
    std::printf("corpus: %s, kept from an earlier run; %d cores, the build on %d workers\n",
                qPrintable(root), cores, workers);
  }

  // The file list, made once before any timing, for the loops.
  const std::vector<QByteArray> paths = ListFiles(root);
  const double n = double(paths.size());
  HiddenWindow hidden;
  if (qEnvironmentVariableIsSet("NORVIK_BENCH_ONLY_BUILD")) {  // for a profiler
    const int only = qEnvironmentVariableIntValue("NORVIK_BENCH_ONLY_BUILD");
    for (int i = 0; i < 10; ++i) {
      QElapsedTimer buildClock;
      const CpuTimes before = CpuNow();
      buildClock.start();
      TimedBuild(root, db, hidden, only);
      const double seconds = buildClock.nsecsElapsed() / 1e9;
      const CpuTimes after = CpuNow();
      std::printf("BuildDatabase: %.3f s (CPU: %.3f s this thread, %.3f s the process)\n", seconds,
                  after.Thread - before.Thread, after.Process - before.Process);
    }
    for (int threads : {1, only}) {
      for (int i = 0; i < 3; ++i) {
        std::printf("%s %.3f s\n", threads == 1 ? "walk, 1 thread:" : "walk, listing ahead:",
                    TimedWalk(root, threads, &hidden));
      }
    }
    return 0;
  }
  if (qEnvironmentVariableIsSet("NORVIK_BENCH_ONLY_WALK")) {  // for a profiler
    const int only = std::max(2, qEnvironmentVariableIntValue("NORVIK_BENCH_ONLY_WALK"));
    bench::Rounds walks;
    const int one = walks.Add([&] { return TimedWalk(root, 1, &hidden); });
    const int ahead = walks.Add([&] { return TimedWalk(root, only, &hidden); });
    const int bare = walks.Add([&] { return TimedWalk(root, only, nullptr); });
    walks.Run(std::max(rounds, 20));
    Rate("walk, 1 thread:", n, walks.Of(one));
    char label[64];
    std::snprintf(label, sizeof label, "walk, listing ahead on %d:", only);
    Rate(label, n, walks.Of(ahead));
    Rate("the same, no labels or event passes:", n, walks.Of(bare));
    return 0;
  }
  // The multi-process loop's shares: one per build worker, whole folders each.
  QStringList shareFiles;
  {
    const std::vector<std::vector<QByteArray>> shares = SplitByFolders(paths, workers);
    for (std::size_t k = 0; k < shares.size(); ++k) {
      shareFiles << temp.filePath(QStringLiteral("share-%1.bin").arg(k));
      if (!WriteShare(shareFiles.back(), shares[k])) {
        std::fprintf(stderr, "bench_build: cannot write %s\n", qPrintable(shareFiles.back()));
        return 1;
      }
    }
  }
  std::printf("figures: the median of %d interleaved rounds, with min and max (the machine may be "
              "shared: the spread shows how much its load moved them)\n", rounds);

  qint64 bytes = 0;
  ReadLoop(paths, cores, ReadWholeTag, bytes);  // warm the cache
  TimedBuild(root, db, hidden, workers);
  MultiProcessLoop(shareFiles, nullptr, bytes);

  // The warm figures, all interleaved.
  bench::Rounds warm;
  qint64 bareBytes = 0, wholeBytes = 0, processBytes = 0;
  const int bare1 = warm.Add([&] { return ReadLoop(paths, 1, ReadLikeTheBuild, bareBytes); });
  const int bareN = warm.Add([&] { return ReadLoop(paths, cores, ReadLikeTheBuild, bytes); });
  const int bareP = warm.Add([&] { return MultiProcessLoop(shareFiles, nullptr, processBytes); });
  const int whole1 = warm.Add([&] { return ReadLoop(paths, 1, ReadWholeTag, wholeBytes); });
  const int build1 = warm.Add([&] { return TimedBuild(root, db, hidden, 1); });
  const int buildN = warm.Add([&] { return TimedBuild(root, db, hidden, workers); });
#ifdef NORVIK_BENCH_TAGLIB
  long long taglibFields = 0;
  bench::TagLibScan(paths, cores, taglibFields);  // its own warm-up
  const int taglibN = warm.Add([&] { return bench::TagLibScan(paths, cores, taglibFields); });
#endif
  // What the writer's thread spends per file outside the tags: the look at the clock, an
  // event pass with the label when one is due (the window stays usable and Cancel is
  // seen), and the walk (which a full build now overlaps with the reading: an upper
  // bound). Against one pass per file, as before.
  const auto passTime = [&](int intervalMs) {
    EventPacer pacer(intervalMs);
    QElapsedTimer passes;
    passes.start();
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (!pacer.Due()) continue;
      hidden.SetLabel(QString::fromUtf8(paths[i]) + dbtexts::TagLabelSuffix());
      QCoreApplication::processEvents();
      pacer.Passed();
    }
    return passes.nsecsElapsed() / 1e9;
  };
  const int passes = warm.Add([&] { return passTime(kBuildEventIntervalMs); });
  const int everyFile = warm.Add([&] { return passTime(0); });
  const int walkN = warm.Add([&] { return TimedWalk(root, workers, &hidden); });
  const int walk1 = warm.Add([&] { return TimedWalk(root, 1, &hidden); });
  // The atomic replacement against a direct write of the same batches.
  const std::vector<QByteArray> batches = Batches(db);
  const QString directPath = temp.filePath(QStringLiteral("direct.txt"));
  const QString atomicPath = temp.filePath(QStringLiteral("atomic.txt"));
  const int direct = warm.Add([&] { return DirectWrite(batches, directPath); });
  const int atomic = warm.Add([&] { return AtomicWrite(batches, atomicPath); });
  // Each round first reads the files again: another process on the machine may have
  // dropped the page cache (its own cold figures) since the last round.
  warm.Run(rounds, [&] { ReadLoop(paths, cores, ReadWholeTag, bytes); });
  const qint64 lines = LineCount(db);

  char note[128];
  std::printf("-- warm cache\n");
  std::snprintf(note, sizeof note, ", %.1f MB read", bareBytes / 1e6);
  Rate("bare loop, 1 thread:", n, warm.Of(bare1), note);
  Rate("bare loop, all cores (threads):", n, warm.Of(bareN));
  std::snprintf(note, sizeof note, ", %d processes, %.1f MB read", workers, processBytes / 1e6);
  Rate("bare loop, multi-process:", n, warm.Of(bareP), note);
  std::snprintf(note, sizeof note, ", %.1f MB read (former anchor)", wholeBytes / 1e6);
  Rate("whole-tag loop, 1 thread:", n, warm.Of(whole1), note);
#ifdef NORVIK_BENCH_TAGLIB
  Rate("TagLib, all cores:", n, warm.Of(taglibN));
#endif
  std::snprintf(note, sizeof note, ", %lld lines", static_cast<long long>(lines));
  Rate("BuildDatabase, 1 thread:", n, warm.Of(build1), note);
  Rate("BuildDatabase, all cores:", n, warm.Of(buildN));
  Rate("walk, 1 thread:", n, warm.Of(walk1));
  std::snprintf(note, sizeof note, " (listing ahead on %d threads)", workers);
  Rate("walk, all cores:", n, warm.Of(walkN), note);
  Compare("walk 1 thread / build 1 thread:", warm.PercentOf(build1, walk1),
          "the build's time the walk alone takes");
  Goal("build 1 thread / bare 1 thread:", warm.PercentOf(build1, bare1), 65, "the bare loop");
  Goal("build all cores / multi-process:", warm.PercentOf(buildN, bareP), 50,
       "the multi-process loop");
  Compare("build all cores / bare threads:", warm.PercentOf(buildN, bareN),
          "the threads share one descriptor table");
#ifdef NORVIK_BENCH_TAGLIB
  Goal("build all cores / TagLib all cores:", warm.PercentOf(buildN, taglibN), 100, "TagLib");
#else
  std::printf("TagLib anchor: not built (TagLib not found at configure time)\n");
#endif
  Compare("build 1 thread / whole-tag loop:", warm.PercentOf(build1, whole1), "for comparison");
  {
    const bench::Spread passS = warm.Of(passes), everyFileS = warm.Of(everyFile), walkS = warm.Of(walkN);
    std::printf("%-36s %8.2f us per file (event passes every %d ms; %.2f us with one per file), "
                "walk on all cores %.2f us per file (min %.2f, max %.2f): the writer's thread "
                "alone allows %.0f files/s\n",
                "writer's fixed costs:", passS.Median / n * 1e6, kBuildEventIntervalMs,
                everyFileS.Median / n * 1e6, walkS.Median / n * 1e6, walkS.Min / n * 1e6,
                walkS.Max / n * 1e6, n / (passS.Median + walkS.Median));
  }
  {
    // The build with the atomic replacement against the same build writing straight into
    // mp3db.txt: the extra time over what that build would take, round by round.
    std::vector<double> percentN, percent1;
    for (int r = 0; r < rounds; ++r) {
      const auto at = [&](int figure) { return warm.Seconds(figure)[std::size_t(r)]; };
      const double extra = std::max(0.0, at(atomic) - at(direct));
      percentN.push_back(100.0 * extra / std::max(1e-9, at(buildN) - extra));
      percent1.push_back(100.0 * extra / std::max(1e-9, at(build1) - extra));
    }
    const bench::Spread pN = bench::SpreadOf(percentN), p1 = bench::SpreadOf(percent1);
    const bench::Spread atomicS = warm.Of(atomic), directS = warm.Of(direct);
    std::printf("%-36s %8.1f %%   of the build on all cores (min %.1f, max %.1f), %.1f %% on one "
                "thread (%.1f ms atomic, %.1f ms direct; goal <= 5 %%) %s\n",
                "atomic rebuild cost:", pN.Median, pN.Min, pN.Max, p1.Median, atomicS.Median * 1e3,
                directS.Median * 1e3,
                pN.Median <= 5 ? "met" : p1.Median <= 5 ? "met on one thread only" : "NOT MET");
  }

  if (!cold) {
    std::printf("-- cold cache: not measured (--no-cold)\n");
  } else if (!DropPageCache()) {
    std::printf("-- cold cache: not measured (dropping the page cache needs root)\n");
  } else {
    // The page cache is dropped before each run (outside its time); the children of the
    // multi-process loop are started and ready before it is dropped.
    bench::Rounds coldRounds;
    const int coldP = coldRounds.Add([&] { return MultiProcessLoop(shareFiles, DropPageCache, bytes); });
    const int coldBare = coldRounds.Add([&] {
      DropPageCache();
      return ReadLoop(paths, cores, ReadLikeTheBuild, bytes);
    });
    const int coldBuild = coldRounds.Add([&] {
      DropPageCache();
      return TimedBuild(root, db, hidden, workers);
    });
#ifdef NORVIK_BENCH_TAGLIB
    const int coldTaglib = coldRounds.Add([&] {
      DropPageCache();
      return bench::TagLibScan(paths, cores, taglibFields);
    });
#endif
    coldRounds.Run(rounds);
    std::printf("-- cold cache (page cache dropped before each run)\n");
    Rate("bare loop, multi-process, cold:", n, coldRounds.Of(coldP));
    Rate("bare loop, all cores, cold:", n, coldRounds.Of(coldBare));
    Rate("BuildDatabase, all cores, cold:", n, coldRounds.Of(coldBuild));
#ifdef NORVIK_BENCH_TAGLIB
    Rate("TagLib, all cores, cold:", n, coldRounds.Of(coldTaglib));
#endif
    Goal("build / multi-process, cold:", coldRounds.PercentOf(coldBuild, coldP), 90,
         "the multi-process loop");
    Compare("build / bare threads, cold:", coldRounds.PercentOf(coldBuild, coldBare), "for comparison");
  }

  if (peakFiles > 0) {
    const QString peakRoot = temp.filePath(QStringLiteral("peak"));
    const bench::CorpusInfo peakInfo = bench::GenerateCorpus(peakRoot, peakFiles);
    std::vector<double> one, all;
    QByteArray linesOne, linesAll;
    for (int r = 0; r < rounds; ++r) {
      double mb1 = 0, mbN = 0;
      if (!PeakOf(peakRoot, temp.filePath(QStringLiteral("peak1.txt")), 1, mb1, linesOne) ||
          !PeakOf(peakRoot, temp.filePath(QStringLiteral("peakN.txt")), workers, mbN, linesAll)) {
        std::printf("peak: a child did not finish\n");
        return 1;
      }
      one.push_back(mb1);
      all.push_back(mbN);
    }
    const bench::Spread oneS = bench::SpreadOf(one), allS = bench::SpreadOf(all);
    // The read-ahead: at most the window of records made and not yet written, and one open
    // file with its 8 KB read window per worker.
    const double allowance = 2.0 + workers * 0.1;
    std::printf("peak memory, 1 thread:               %8.1f MB (min %.1f, max %.1f) for %lld files (%s lines)\n",
                oneS.Median, oneS.Min, oneS.Max, static_cast<long long>(peakInfo.Files),
                linesOne.constData());
    std::printf("peak memory, all cores:              %8.1f MB (min %.1f, max %.1f; %s lines; goal <= "
                "%.1f MB: the 1-thread figure + %.1f MB read-ahead) %s\n",
                allS.Median, allS.Min, allS.Max, linesAll.constData(), oneS.Median + allowance,
                allowance, allS.Median <= oneS.Median + allowance ? "met" : "NOT MET");
  }
  return 0;
}
