// The folder walk over a FolderLister.
#include "db/folderwalk.h"

#include "common/appinfo.h"
#include "common/pathstyle.h"
#include "common/programfolder.h"
#include "common/parallelrunner.h"
#include "db/dbtexts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

namespace norvik {
namespace {

// Hands error to the caller's handler. False when the program is to end.
bool Report(WalkContext& context, const ListerError& error, const QString& folder,
            const QString& name) {
  if (!context.OnError) return true;
  const WalkError walkError{error.Number, error.Description, folder, name};
  if (context.OnError(walkError) == WalkErrorAnswer::Terminate) {
    context.Terminated = true;
    return false;
  }
  return true;
}

// Whether name ends with extension, ignoring case. Where both ends are ASCII, ASCII's
// letters alone have another case; elsewhere Qt's case folding decides (U+212A, the Kelvin
// sign, ends ".mk" like a "k").
bool EndsWithIgnoringCase(QStringView name, QStringView extension) {
  if (extension.size() > name.size()) return false;
  const char16_t* a = name.utf16() + (name.size() - extension.size());
  const char16_t* b = extension.utf16();
  for (qsizetype i = 0; i < extension.size(); ++i) {
    const char16_t x = a[i], y = b[i];
    if ((x | y) >= 0x80) return name.endsWith(extension, Qt::CaseInsensitive);
    if (x == y) continue;
    const char16_t lowX = x | 0x20;
    if (lowX != (y | 0x20) || lowX < u'a' || lowX > u'z') return false;
  }
  return true;
}

// How many times name is to be added: once for each extension it ends with.
int MatchCount(QStringView name, const QStringList& extensions) {
  if (extensions.size() == 1 && extensions.front().isEmpty()) return 1;
  int count = 0;
  for (const QString& extension : extensions) {
    if (EndsWithIgnoringCase(name, extension)) ++count;
  }
  return count;
}

}  // namespace

QString WalkErrorText(const WalkError& error) {
  const QString lineEnd = QStringLiteral("\r\n");
  return AppTitle() + dbtexts::WalkErrorHeadingEnd() + lineEnd + QString::number(error.Number) +
         QLatin1Char(':') + error.Description + lineEnd + dbtexts::WalkErrorFolderLabel() +
         error.Folder + lineEnd + dbtexts::WalkErrorNameLabel() + error.Name + lineEnd +
         dbtexts::WalkErrorQuestion();
}

WalkErrorAnswer AskAboutWalkError(UserPrompt& prompt, const WalkError& error) {
  const PromptAnswer answer =
      prompt.ShowMessage(WalkErrorText(error), dbtexts::WalkErrorTitle(), PromptButtons::RetryCancel);
  return answer == PromptAnswer::Retry ? WalkErrorAnswer::Skip : WalkErrorAnswer::Terminate;
}

namespace {

// One unit of NtfsOrderKey: its simple upper-case mapping, a surrogate unchanged.
char16_t NtfsUpper(char16_t u) {
  if (u < 0x80) return u >= u'a' && u <= u'z' ? char16_t(u - 0x20) : u;
  const QChar c(u);
  return c.isSurrogate() ? u : c.toUpper().unicode();
}

}  // namespace

QString NtfsOrderKey(QStringView name) {
  QString key(name.size(), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(key.data());
  for (const QChar c : name) *out++ = NtfsUpper(c.unicode());
  return key;
}

namespace {

// NtfsNameLess of a and b, given their keys (the walk makes each name's key once).
bool NtfsKeyedLess(QStringView keyA, QStringView a, QStringView keyB, QStringView b) {
  if (const int c = keyA.compare(keyB); c != 0) return c < 0;
  return a.compare(b) < 0;
}

}  // namespace

bool NtfsNameLess(QStringView a, QStringView b) {
  return NtfsKeyedLess(NtfsOrderKey(a), a, NtfsOrderKey(b), b);
}

namespace {

enum class FolderResult { Listed, Stopped, Terminated };

// One folder listed with every error skipped, and where each error came, so that the walk
// can ask about them in order when it reaches the folder (which may be long after another
// thread listed it).
struct FolderListing {
  bool Opened = false;
  ListerError OpenError;  // when not opened
  FolderIdentity Identity;
  std::vector<FileEntry> Files;  // a file matching two extensions is here twice
  std::vector<SkippedName> Skipped;
  std::vector<QString> SubFolders;  // in walk order, each with its final separator
  struct Fault {
    ListerError Error;
    QString Name;           // the entry it concerns, or the one listed last
    std::size_t Files = 0;  // how many of Files and Skipped came before it
    std::size_t Skipped = 0;
  };
  std::vector<Fault> Faults;  // the errors to ask about, in listing order
};

// The folder's path with its final separator.
QString FolderPath(const QString& folder) {
  const QChar separator = PathSeparator();
  return folder.endsWith(separator) ? folder : folder + separator;
}

// A name with a line break or a TAB cannot be stored: the database would hold another name.
bool BreaksTheLine(QStringView name) {
  for (const QChar c : name)
    if (c == u'\n' || c == u'\r' || c == u'\t') return true;
  return false;
}

// The name with each line break and TAB shown as \xNN, for a report on one line.
QString ShownOnOneLine(const QString& name) {
  QString out;
  out.reserve(name.size() + 8);
  for (const QChar c : name) {
    if (c == u'\n') out += QStringLiteral("\\x0A");
    else if (c == u'\r') out += QStringLiteral("\\x0D");
    else if (c == u'\t') out += QStringLiteral("\\x09");
    else out += c;
  }
  return out;
}

// The names of one folder's listing and their order keys, one after another in one buffer
// (the folder costs one string's allocations, not several for each name).
class FolderText {
 public:
  // Where a text begins in the buffer, and its length.
  struct Span {
    std::uint32_t At = 0;
    std::uint32_t Size = 0;
  };

  Span Add(QStringView text) {
    const Span span{std::uint32_t(units_.size()), std::uint32_t(text.size())};
    units_.insert(units_.end(), text.utf16(), text.utf16() + text.size());
    return span;
  }
  // The NtfsOrderKey of the text at name; name itself when the mapping changes no unit of
  // it, so a key is stored only for a name that needs one.
  Span AddKey(Span name) {
    std::uint32_t first = 0;  // the first unit the mapping changes
    while (first < name.Size && NtfsUpper(units_[name.At + first]) == units_[name.At + first])
      ++first;
    if (first == name.Size) return name;
    const Span key{std::uint32_t(units_.size()), name.Size};
    units_.resize(units_.size() + name.Size);
    const char16_t* in = units_.data() + name.At;
    char16_t* out = units_.data() + key.At;
    std::copy(in, in + first, out);
    for (std::uint32_t k = first; k < name.Size; ++k) out[k] = NtfsUpper(in[k]);
    return key;
  }
  // Valid until the next Add or AddKey.
  QStringView View(Span span) const { return QStringView(units_.data() + span.At, span.Size); }
  // The first four units of span, each in 16 bits, the first one highest, missing ones 0 (no
  // name holds that unit): a shorter text comes first, as in a comparison unit by unit.
  std::uint64_t Head(Span span) const {
    std::uint64_t head = 0;
    for (std::uint32_t i = 0; i < 4; ++i)
      head = (head << 16) | (i < span.Size ? units_[span.At + i] : 0u);
    return head;
  }

 private:
  std::vector<char16_t> units_;
};

// One entry as the listing gave it, kept until the folder's entries are put in order.
struct CollectedEntry {
  FolderText::Span Name;     // as listed (with a line break or TAB shown as \xNN: it is
                             // only reported then)
  FolderText::Span Ordered;  // the name it is ordered by (Windows: the long name of an
                             // entry listed by its short one)
  FolderText::Span Key;      // the NtfsOrderKey of Ordered
  EntryKind Kind = EntryKind::File;
  UnusableReason Unusable = UnusableReason::None;
  int Matches = 0;           // how many of the extensions Name ends with
  std::int32_t Stat = -1;    // what the listing told of the file, in the folder's stats, or
                             // -1: nothing
  std::int32_t Detail = -1;  // its entry in the folder's details, or -1: nothing more to say
};

// What only some entries have: an attribute error, or the time asked for (or its error).
struct EntryDetail {
  ListerError AttributeError;
  QDateTime Modified;
  ListerError TimeError;  // set when the time was asked for and could not be read
};

// An entry's place in the sort: NtfsKeyedLess of its key and ordered name, decided by the
// keys' first units where those differ (small, so that the sort moves little).
struct SortItem {
  std::uint64_t Head = 0;  // FolderText::Head of the entry's Key
  std::uint32_t Entry = 0;
};

// Puts items in the order of their heads, those of equal heads in the order they had: a
// radix sort a byte at a time from the lowest, leaving out the bytes every head shares (the
// high bytes of ASCII, the first units of names alike), which for a folder of hundreds of
// names costs a fraction of a sort by comparisons. spare is room it uses.
void SortByHead(std::vector<SortItem>& items, std::vector<SortItem>& spare) {
  const std::size_t n = items.size();
  if (n < 2) return;
  std::array<std::array<std::uint32_t, 256>, 8> counts{};
  for (const SortItem& item : items)
    for (int d = 0; d < 8; ++d) ++counts[std::size_t(d)][(item.Head >> (8 * d)) & 0xFF];
  spare.resize(n);
  for (int d = 0; d < 8; ++d) {
    std::array<std::uint32_t, 256>& count = counts[std::size_t(d)];
    if (count[(items.front().Head >> (8 * d)) & 0xFF] == n) continue;  // shared by all
    std::uint32_t at = 0;
    for (std::uint32_t& c : count) at += std::exchange(c, at);
    for (const SortItem& item : items) spare[count[(item.Head >> (8 * d)) & 0xFF]++] = item;
    items.swap(spare);
  }
}

// The full path of name in the folder path (which ends with its separator), made once.
QString PathIn(const QString& path, QStringView name) {
  QString out(path.size() + name.size(), Qt::Uninitialized);
  char16_t* at = reinterpret_cast<char16_t*>(out.data());
  at = std::copy(path.utf16(), path.utf16() + path.size(), at);
  std::copy(name.utf16(), name.utf16() + name.size(), at);
  return out;
}

// Lists one folder (path with its final separator): its matching files, the names it had
// to leave out, and its sub-folders (with their final separators), each in NTFS name
// order.
FolderListing ListFolder(FolderLister& lister, const QString& path, const QStringList& extensions,
                         SubFolderState subFolders, bool readModified) {
  FolderListing listing;
  if (!lister.Open(path, listing.Identity, listing.OpenError)) return listing;
  listing.Opened = true;
  // The whole listing first: the order comes from every name. A file's time is read while
  // the listing stands on it. The lister's entry is reused, so its name's buffer is too.
  FolderText text;
  std::vector<CollectedEntry> collected;
  std::vector<EntryDetail> details;
  std::vector<FileStat> stats;
  ListerError listingError;
  ListedEntry entry;
  std::size_t matching = 0;
  for (;;) {
    entry.OrderName.clear();
    entry.Kind = EntryKind::File;
    entry.AttributeError = ListerError{};
    entry.Unusable = UnusableReason::None;
    entry.Stat = FileStat();
    if (!lister.Next(entry, listingError)) break;
    CollectedEntry item;
    item.Kind = entry.Kind;
    item.Unusable = entry.Unusable;
    if (entry.Stat.Known()) {
      item.Stat = std::int32_t(stats.size());
      stats.push_back(entry.Stat);
    }
    if (BreaksTheLine(entry.Name)) {
      if (item.Unusable == UnusableReason::None) item.Unusable = UnusableReason::LineBreakOrTab;
      item.Name = text.Add(ShownOnOneLine(entry.Name));
    } else {
      item.Name = text.Add(entry.Name);
    }
    item.Ordered = entry.OrderName.isEmpty() ? item.Name : text.Add(entry.OrderName);
    item.Matches = MatchCount(text.View(item.Name), extensions);
    if (entry.Kind == EntryKind::Unknown) {
      item.Detail = std::int32_t(details.size());
      details.push_back(EntryDetail{entry.AttributeError, QDateTime(), ListerError{}});
    }
    if (item.Unusable == UnusableReason::None && entry.Kind != EntryKind::Folder &&
        item.Matches > 0) {
      ++matching;
      if (readModified) {
        if (item.Detail < 0) {
          item.Detail = std::int32_t(details.size());
          details.emplace_back();
        }
        EntryDetail& detail = details[std::size_t(item.Detail)];
        if (!lister.ReadModified(detail.Modified, detail.TimeError)) detail.Modified = QDateTime();
      }
    }
    collected.push_back(item);
  }
  lister.Close();

  for (CollectedEntry& item : collected) item.Key = text.AddKey(item.Ordered);
  std::vector<SortItem> order(collected.size());
  for (std::size_t i = 0; i < collected.size(); ++i)
    order[i] = SortItem{text.Head(collected[i].Key), std::uint32_t(i)};
  {
    // By the heads first; then each run of names alike in their heads by the rest.
    std::vector<SortItem> spare;
    SortByHead(order, spare);
    const auto less = [&text, &collected](const SortItem& a, const SortItem& b) {
      const CollectedEntry& x = collected[a.Entry];
      const CollectedEntry& y = collected[b.Entry];
      return NtfsKeyedLess(text.View(x.Key), text.View(x.Ordered), text.View(y.Key),
                           text.View(y.Ordered));
    };
    for (auto run = order.begin(); run != order.end();) {
      auto end = run + 1;
      while (end != order.end() && end->Head == run->Head) ++end;
      if (end - run > 1) std::sort(run, end, less);
      run = end;
    }
  }

  const auto fault = [&listing](const ListerError& error, const QString& name) {
    listing.Faults.push_back(
        FolderListing::Fault{error, name, listing.Files.size(), listing.Skipped.size()});
  };
  const QChar separator = PathSeparator();
  listing.Files.reserve(matching);
  for (const SortItem& sortItem : order) {
    const CollectedEntry& item = collected[sortItem.Entry];
    const EntryDetail* detail = item.Detail >= 0 ? &details[std::size_t(item.Detail)] : nullptr;
    const QStringView name = text.View(item.Name);
    if (item.Unusable != UnusableReason::None) {
      // Said, never silently dropped: a folder that would have been entered, or a file
      // that would have been taken.
      const bool wanted = item.Kind == EntryKind::Folder ? subFolders != SubFolderState::Clear
                                                          : item.Matches > 0;
      if (wanted) listing.Skipped.push_back(SkippedName{PathIn(path, name), item.Unusable});
      continue;
    }
    if (item.Kind == EntryKind::Folder) {
      QString subFolder = PathIn(path, name);
      subFolder.append(separator);
      listing.SubFolders.push_back(std::move(subFolder));
      continue;
    }
    if (item.Kind == EntryKind::Unknown && detail != nullptr &&
        !detail->AttributeError.UnusableName)
      fault(detail->AttributeError, name.toString());
    // A file, or an entry whose attributes could not be read.
    if (item.Matches == 0) continue;
    FileEntry found;
    found.Path = PathIn(path, name);
    if (item.Stat >= 0) found.Stat = stats[std::size_t(item.Stat)];
    if (!FitsPathLimit(found.Path)) {
      listing.Skipped.push_back(SkippedName{std::move(found.Path), UnusableReason::PathTooLong});
      continue;
    }
    if (detail != nullptr) {
      found.Modified = detail->Modified;
      if (detail->TimeError.Number != 0 && !detail->TimeError.UnusableName)
        fault(detail->TimeError, name.toString());
    }
    for (int k = 1; k < item.Matches; ++k) listing.Files.push_back(found);
    listing.Files.push_back(std::move(found));
  }
  // A listing that fails part way ends this folder's listing; what was found stays. The
  // error is the folder's, not that of the name listed last.
  if (listingError.Number != 0 && !listingError.UnusableName) fault(listingError, QString());
  return listing;
}

// Takes one folder's listing into the walk: asks about its errors in order, and appends
// its files and left-out names up to a Terminate answer, or all of them. Its sub-folders
// go to subFolderPaths.
FolderResult TakeListing(FolderListing& listing, const QString& path,
                         std::vector<FileEntry>& files, WalkContext& context,
                         std::vector<QString>& subFolderPaths) {
  if (!listing.Opened) {
    const ListerError& error = listing.OpenError;
    if (error.PathTooLong) {
      context.Skipped.push_back(SkippedName{path, UnusableReason::PathTooLong});
    } else if (!error.UnusableName && !Report(context, error, path, QString())) {
      return FolderResult::Terminated;
    }
    return FolderResult::Stopped;  // the folder is abandoned either way
  }
  // Entered before: a link or junction led back to it. Walking it again would repeat its
  // files, and a loop would never end.
  if (!context.Entered.insert(listing.Identity).second) return FolderResult::Stopped;

  std::size_t filesTaken = 0, skippedTaken = 0;
  const auto takeUpTo = [&](std::size_t fileEnd, std::size_t skippedEnd) {
    files.insert(files.end(), std::make_move_iterator(listing.Files.begin() + filesTaken),
                 std::make_move_iterator(listing.Files.begin() + fileEnd));
    filesTaken = fileEnd;
    context.Skipped.insert(context.Skipped.end(),
                           std::make_move_iterator(listing.Skipped.begin() + skippedTaken),
                           std::make_move_iterator(listing.Skipped.begin() + skippedEnd));
    skippedTaken = skippedEnd;
  };
  for (const FolderListing::Fault& fault : listing.Faults) {
    takeUpTo(fault.Files, fault.Skipped);
    if (!Report(context, fault.Error, path, fault.Name)) return FolderResult::Terminated;
  }
  takeUpTo(listing.Files.size(), listing.Skipped.size());
  subFolderPaths = std::move(listing.SubFolders);
  return FolderResult::Listed;
}

// Folders listed ahead of the walk by the workers of a parallel runner, each with its own
// lister. The walk asks for the folders it will reach next and takes each listing when it
// gets there (in the order it reaches them, not the order it asked in).
class ListingAhead {
 public:
  struct Ticket {
    QString Path;  // with its final separator
    FolderListing Listing;
  };
  static constexpr std::size_t kNotAsked = ParallelRunner<Ticket>::kNoTicket;

  // At most window folders are asked for and not taken at a time. The listers are made
  // here, on the walk's thread, one for each worker.
  ListingAhead(int threads, std::size_t window,
               const std::function<std::unique_ptr<FolderLister>()>& makeLister,
               const QStringList& extensions, SubFolderState subFolders, bool readModified)
      : listers_(MakeListers(threads, makeLister)),
        runner_(
            [this, extensions, subFolders, readModified]() -> ParallelRunner<Ticket>::Work {
              FolderLister* lister = listers_[nextLister_.fetch_add(1)].get();
              return [lister, extensions, subFolders, readModified](std::size_t, Ticket& ticket) {
                ticket.Listing = ListFolder(*lister, ticket.Path, extensions, subFolders, readModified);
              };
            },
            Options(threads, window)) {}

  // The folder's ticket; kNotAsked while the window is full.
  std::size_t Ask(const QString& path) {
    return runner_.Submit([&path](Ticket& ticket) { ticket.Path = path; });
  }
  // The ticket's listing, once a worker has made it.
  FolderListing Take(std::size_t ticket) {
    Ticket* made = runner_.Take(ticket);
    return made != nullptr ? std::move(made->Listing) : FolderListing();
  }

 private:
  static std::vector<std::unique_ptr<FolderLister>> MakeListers(
      int threads, const std::function<std::unique_ptr<FolderLister>()>& makeLister) {
    std::vector<std::unique_ptr<FolderLister>> listers;
    for (int t = 0; t < threads; ++t) listers.push_back(makeLister());
    return listers;
  }
  static RunnerOptions Options(int threads, std::size_t window) {
    RunnerOptions options;
    options.Workers = threads;
    options.Window = window;
    return options;
  }
  const std::vector<std::unique_ptr<FolderLister>> listers_;
  std::atomic<std::size_t> nextLister_{0};
  ParallelRunner<Ticket> runner_;  // last: stops after the folder each worker lists, and waits
};

// How many of the next folders the walk has listed ahead, per listing thread.
constexpr std::size_t kFoldersAheadPerThread = 4;
// How many folders may be asked for and not yet taken, per folder the walk lists ahead:
// folders asked for early can be passed (the sub-folders of the folder taken come first).
constexpr std::size_t kAskedPerFolderAhead = 4;

}  // namespace

qint64 GetFileList(const QString& folder, std::vector<FileEntry>& files,
                   const QStringList& extensions, SubFolderState subFolders, WalkContext& context) {
  if (context.Terminated) return 0;
  const std::size_t foldersAhead =
      static_cast<std::size_t>(std::max(context.ListingThreads, 1)) * kFoldersAheadPerThread;
  std::unique_ptr<ListingAhead> ahead;
  if (context.ListingThreads >= 1 && context.MakeLister && subFolders != SubFolderState::Clear) {
    ahead = std::make_unique<ListingAhead>(context.ListingThreads, foldersAhead * kAskedPerFolderAhead,
                                           context.MakeLister, extensions, subFolders,
                                           context.ReadModified);
  }
  const auto cancelled = [&context] { return context.Cancel != nullptr && context.Cancel->Cancelled(); };

  // The folders still to walk, the next one on top: a folder's sub-folders go on in
  // reverse, so the first one found is walked first, and all below it before the second.
  // With threads listing ahead, the top ones have been asked for already.
  struct Pending {
    QString Path;  // with its final separator
    std::size_t Ticket = ListingAhead::kNotAsked;
  };
  if (BreaksTheLine(folder)) {
    // Every path below it would be stored as another path.
    context.Skipped.push_back(SkippedName{ShownOnOneLine(FolderPath(folder)), UnusableReason::LineBreakOrTab});
    return 0;
  }
  std::vector<Pending> pending{Pending{FolderPath(folder)}};
  std::vector<QString> found;
  bool first = true;
  while (!pending.empty()) {
    if (ahead && !cancelled()) {
      // The folders the walk reaches next are asked for, the nearest first (as far as the
      // window has room: one not asked for is listed when the walk reaches it).
      const std::size_t stop = pending.size() > foldersAhead ? pending.size() - foldersAhead : 0;
      for (std::size_t i = pending.size(); i > stop; --i) {
        Pending& next = pending[i - 1];
        if (next.Ticket == ListingAhead::kNotAsked) next.Ticket = ahead->Ask(next.Path);
      }
    }
    Pending current = std::move(pending.back());
    pending.pop_back();

    // Each folder is named and followed by an event pass; a cancel seen there leaves it
    // (and so all below it) out.
    context.View.SetLabel(current.Path + dbtexts::WalkLabelSuffix());
    if (context.ProcessEvents) context.ProcessEvents();
    found.clear();
    FolderResult result = FolderResult::Stopped;
    if (!cancelled()) {
      FolderListing listing =
          current.Ticket != ListingAhead::kNotAsked ? ahead->Take(current.Ticket)
                         : ListFolder(context.Lister, current.Path, extensions, subFolders,
                                      context.ReadModified);
      const std::size_t before = files.size();
      result = TakeListing(listing, current.Path, files, context, found);
      if (result == FolderResult::Listed && context.OnFolderTaken) {
        context.OnFolderTaken(before, files.size());
        if (context.Stop) return 0;
      }
    }
    if (result == FolderResult::Terminated) return 0;
    if (first && result == FolderResult::Stopped) return 0;
    first = false;
    if (result == FolderResult::Listed && subFolders != SubFolderState::Clear) {
      for (auto it = found.rbegin(); it != found.rend(); ++it)
        pending.push_back(Pending{FolderPath(*it)});
    }
  }
  return static_cast<qint64>(files.size());
}

}  // namespace norvik
