// The TagLib anchor.
#include "taglib/taglibscan.h"

#include <atomic>

#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include "support/threadpool.h"

namespace norvik::bench {

// Each thread claims paths one at a time through a shared index, so slow files do not hold up the
// rest, and the shared total is read only after all threads have joined.
double TagLibScan(const std::vector<QByteArray>& paths, int threads, long long& fieldBytes) {
  std::atomic<std::size_t> next{0};
  std::atomic<long long> total{0};
  const auto work = [&] {
    long long bytes = 0;
    for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
      TagLib::MPEG::File file(paths[i].constData(), false, TagLib::AudioProperties::Fast);
      if (!file.isValid()) continue;
      const TagLib::Tag* tag = file.tag();
      if (tag == nullptr) continue;
      bytes += tag->title().to8Bit(true).size() + tag->artist().to8Bit(true).size() +
               tag->album().to8Bit(true).size() + tag->comment().to8Bit(true).size();
    }
    // Added once per thread, which keeps the threads from contending for the total on every file.
    total += bytes;
  };
  const double seconds = TimeOnThreads(threads, work);
  fieldBytes = total;
  return seconds;
}

}  // namespace norvik::bench
