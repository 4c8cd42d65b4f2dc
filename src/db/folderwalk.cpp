// The folder walk over a FolderLister.
#include "db/folderwalk.h"

#include "common/appinfo.h"
#include "common/pathstyle.h"
#include "common/programfolder.h"
#include "common/parallelrunner.h"
#include "db/dbtexts.h"

#include <algorithm>
#include <atomic>
#include <memory>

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

// How many times name is to be added: once for each extension it ends with.
int MatchCount(const QString& name, const QStringList& extensions) {
  if (extensions.size() == 1 && extensions.front().isEmpty()) return 1;
  int count = 0;
  for (const QString& extension : extensions) {
    if (name.endsWith(extension, Qt::CaseInsensitive)) ++count;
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

QString NtfsOrderKey(QStringView name) {
  QString key(name.size(), Qt::Uninitialized);
  QChar* out = key.data();
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    if (u < 0x80) *out++ = QChar(u >= u'a' && u <= u'z' ? char16_t(u - 0x20) : u);
    else *out++ = c.isSurrogate() ? c : c.toUpper();
  }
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
  std::vector<QString> SubFolders;  // in listing order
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

// One entry as the listing gave it, kept until the folder's entries are put in order.
struct CollectedEntry {
  ListedEntry Entry;
  QString Key;  // NtfsOrderKey of OrderedName()
  QDateTime Modified;
  ListerError TimeError;  // set when the time was asked for and could not be read
  const QString& OrderedName() const {
    return Entry.OrderName.isEmpty() ? Entry.Name : Entry.OrderName;
  }
};

// Lists one folder (path with its final separator): its matching files, the names it had
// to leave out, and its sub-folders, each in NTFS name order.
FolderListing ListFolder(FolderLister& lister, const QString& path, const QStringList& extensions,
                         SubFolderState subFolders, bool readModified) {
  FolderListing listing;
  if (!lister.Open(path, listing.Identity, listing.OpenError)) return listing;
  listing.Opened = true;
  // The whole listing first: the order comes from every name. A file's time is read while
  // the listing stands on it.
  std::vector<CollectedEntry> collected;
  ListerError listingError;
  for (;;) {
    CollectedEntry item;
    if (!lister.Next(item.Entry, listingError)) break;
    ListedEntry& entry = item.Entry;
    if (BreaksTheLine(entry.Name)) {
      if (entry.Unusable == UnusableReason::None) entry.Unusable = UnusableReason::LineBreakOrTab;
      entry.Name = ShownOnOneLine(entry.Name);  // it is only reported now
    }
    if (readModified && entry.Kind != EntryKind::Folder && entry.Unusable == UnusableReason::None &&
        MatchCount(entry.Name, extensions) > 0 &&
        !lister.ReadModified(item.Modified, item.TimeError)) {
      item.Modified = QDateTime();
    }
    item.Key = NtfsOrderKey(item.OrderedName());
    collected.push_back(std::move(item));
  }
  lister.Close();
  std::sort(collected.begin(), collected.end(), [](const CollectedEntry& a, const CollectedEntry& b) {
    return NtfsKeyedLess(a.Key, a.OrderedName(), b.Key, b.OrderedName());
  });

  const auto fault = [&listing](const ListerError& error, const QString& name) {
    listing.Faults.push_back(
        FolderListing::Fault{error, name, listing.Files.size(), listing.Skipped.size()});
  };
  for (CollectedEntry& item : collected) {
    const ListedEntry& entry = item.Entry;
    if (entry.Unusable != UnusableReason::None) {
      // Said, never silently dropped: a folder that would have been entered, or a file
      // that would have been taken.
      const bool wanted = entry.Kind == EntryKind::Folder ? subFolders != SubFolderState::Clear
                                                           : MatchCount(entry.Name, extensions) > 0;
      if (wanted) listing.Skipped.push_back(SkippedName{path + entry.Name, entry.Unusable});
      continue;
    }
    if (entry.Kind == EntryKind::Folder) {
      listing.SubFolders.push_back(path + entry.Name);
      continue;
    }
    if (entry.Kind == EntryKind::Unknown && !entry.AttributeError.UnusableName)
      fault(entry.AttributeError, entry.Name);
    // A file, or an entry whose attributes could not be read.
    const int matches = MatchCount(entry.Name, extensions);
    if (matches == 0) continue;
    FileEntry found;
    found.Path = path + entry.Name;
    found.Stat = entry.Stat;
    if (!FitsPathLimit(found.Path)) {
      listing.Skipped.push_back(SkippedName{found.Path, UnusableReason::PathTooLong});
      continue;
    }
    found.Modified = item.Modified;
    if (item.TimeError.Number != 0 && !item.TimeError.UnusableName) fault(item.TimeError, entry.Name);
    for (int k = 1; k < matches; ++k) listing.Files.push_back(found);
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
    for (; filesTaken < fileEnd; ++filesTaken) files.push_back(std::move(listing.Files[filesTaken]));
    for (; skippedTaken < skippedEnd; ++skippedTaken)
      context.Skipped.push_back(std::move(listing.Skipped[skippedTaken]));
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
  if (context.ListingThreads > 1 && context.MakeLister && subFolders != SubFolderState::Clear) {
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
      if (result == FolderResult::Listed && context.OnFolderTaken)
        context.OnFolderTaken(before, files.size());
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
