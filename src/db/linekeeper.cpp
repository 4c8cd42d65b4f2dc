// The update's per-file decision.
#include "db/linekeeper.h"

#include "db/dbfile.h"
#include "db/recordpipeline.h"

namespace norvik {

QByteArray LineKeeper::Line(const FileEntry& entry, FolderHandle& folder, Worker& worker,
                            LineFacts& facts) const {
  facts = LineFacts();
  // Asked before the tags are read: a change while they are read then shows at the next
  // update as a time that differs.
  const bool known = ReadFileStat(entry.Path, entry.Stat, worker.Folder, facts.Stat);
  const QByteArray pathField = DbPathFieldBytes(entry.Path);
  facts.PathBytes = pathField.size();
  if (known && old_ != nullptr) {
    QByteArray line = Kept(facts.Stat, pathField, worker);
    if (!line.isEmpty()) {
      facts.Kept = true;
      facts.Reusable = true;
      return line;
    }
  }
  bool complete = false;
  QByteArray line = RecordPipeline::LineOf(entry, &folder, &complete);
  facts.Reusable = known && complete;
  return line;
}

QByteArray LineKeeper::Kept(const FileStat& stat, const QByteArray& pathField,
                            Worker& worker) const {
  if (!old_->MayKeep(stat)) return QByteArray();
  const auto [first, last] = old_->Find(stat.Volume, stat.Node);
  for (const IndexEntry* e = first; e != last; ++e) {
    if (e->Size == kNotReusable || e->Size != stat.Size || e->Modified != stat.Modified ||
        e->Changed != stat.Changed || e->PathBytes != std::uint32_t(pathField.size())) {
      continue;
    }
    if (!worker.DatabaseTried) {
      worker.DatabaseTried = true;
      worker.Database.Open(old_->DatabasePath());
    }
    if (!worker.Database.IsOpen()) return QByteArray();
    QByteArray line(qsizetype(e->LineBytes), Qt::Uninitialized);
    if (!worker.Database.ReadAt(std::int64_t(e->LineOffset), line.data(), e->LineBytes))
      return QByteArray();
    // The stored path is the file's own: "<TAB><path field><CR><LF>" ends the line.
    const qsizetype pathAt = line.size() - 2 - pathField.size();
    if (line.endsWith("\r\n") && line.at(pathAt - 1) == '\t' &&
        QByteArrayView(line).sliced(pathAt, pathField.size()) == pathField) {
      return line;
    }
  }
  return QByteArray();
}

}  // namespace norvik
