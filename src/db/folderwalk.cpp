// The folder walk over a FolderLister.
#include "db/folderwalk.h"

#include "common/appinfo.h"
#include "common/programfolder.h"
#include "db/cancelflag.h"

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
  return AppTitle() + QStringLiteral("\u306B\u3066\u30A8\u30E9\u30FC\u304C\u767A\u751F\u3057"
                                     "\u307E\u3057\u305F")  // にてエラーが発生しました
         + lineEnd + QString::number(error.Number) + QLatin1Char(':') + error.Description +
         lineEnd + QStringLiteral("\u691C\u7D22Path= ") + error.Folder  // 検索Path=
         + lineEnd + QStringLiteral("FileName= ") + error.Name + lineEnd +
         QStringLiteral("\u3053\u306E\u307E\u307E\u30D7\u30ED\u30B0\u30E9\u30E0\u3092\u5B9F"
                        "\u884C\u3057\u3066\u307F\u307E\u3059\u304B\uFF1F");
  // このままプログラムを実行してみますか？
}

WalkErrorAnswer AskAboutWalkError(UserPrompt& prompt, const WalkError& error) {
  const PromptAnswer answer =
      prompt.ShowMessage(WalkErrorText(error), WalkErrorTitle(), PromptButtons::RetryCancel);
  return answer == PromptAnswer::Retry ? WalkErrorAnswer::Skip : WalkErrorAnswer::Terminate;
}

namespace {

enum class FolderResult { Listed, Stopped, Terminated };

// Lists one folder: its matching files go to files, its sub-folders (in listing order) to
// subFolderPaths. Stopped: cancelled at its event pass, or abandoned.
FolderResult ListFolder(const QString& folder, std::vector<FileEntry>& files,
                        const QStringList& extensions, int subFolders, WalkContext& context,
                        std::vector<QString>& subFolderPaths) {
  const QChar separator = PathSeparator();
  const QString path = folder.endsWith(separator) ? folder : folder + separator;

  context.View.SetLabel(path + WalkLabelSuffix());
  if (context.ProcessEvents) context.ProcessEvents();
  if (CancelFlag()) return FolderResult::Stopped;

  FolderLister& lister = context.Lister;
  FolderIdentity identity;
  ListerError openError;
  if (!lister.Open(path, identity, openError)) {
    if (openError.PathTooLong) {
      context.Skipped.push_back(SkippedName{path, UnusableReason::PathTooLong});
    } else if (!openError.UnusableName && !Report(context, openError, path, QString())) {
      return FolderResult::Terminated;
    }
    return FolderResult::Stopped;  // the folder is abandoned either way
  }
  // Entered before: a link or junction led back to it. Walking it again would repeat its
  // files, and a loop would never end.
  if (!context.Entered.insert(identity).second) {
    lister.Close();
    return FolderResult::Stopped;
  }

  QString lastName;
  ListedEntry entry;
  for (;;) {
    ListerError nextError;
    if (!lister.Next(entry, nextError)) {
      // A listing that fails part way ends this folder's listing; what was found stays.
      if (nextError.Number != 0 && !nextError.UnusableName &&
          !Report(context, nextError, path, lastName)) {
        lister.Close();
        return FolderResult::Terminated;
      }
      break;
    }
    lastName = entry.Name;
    if (entry.Unusable != UnusableReason::None) {
      // Said, never silently dropped: a folder that would have been entered, or a file
      // that would have been taken.
      const bool wanted = entry.Kind == EntryKind::Folder ? subFolders >= 1
                                                           : MatchCount(entry.Name, extensions) > 0;
      if (wanted) context.Skipped.push_back(SkippedName{path + entry.Name, entry.Unusable});
      continue;
    }
    if (entry.Kind == EntryKind::Folder) {
      subFolderPaths.push_back(path + entry.Name);
      continue;
    }
    if (entry.Kind == EntryKind::Unknown && !entry.AttributeError.UnusableName &&
        !Report(context, entry.AttributeError, path, entry.Name)) {
      lister.Close();
      return FolderResult::Terminated;
    }
    // A file, or an entry whose attributes could not be read.
    const int matches = MatchCount(entry.Name, extensions);
    if (matches == 0) continue;
    FileEntry found;
    found.Path = path + entry.Name;
    if (!FitsPathLimit(found.Path)) {
      context.Skipped.push_back(SkippedName{found.Path, UnusableReason::PathTooLong});
      continue;
    }
    ListerError timeError;
    if (context.ReadModified && !lister.ReadModified(found.Modified, timeError)) {
      found.Modified = QDateTime();
      if (timeError.Number != 0 && !timeError.UnusableName &&
          !Report(context, timeError, path, entry.Name)) {
        lister.Close();
        return FolderResult::Terminated;
      }
    }
    for (int k = 1; k < matches; ++k) files.push_back(found);
    files.push_back(std::move(found));
  }
  lister.Close();
  return FolderResult::Listed;
}

}  // namespace

qint64 GetFileList(const QString& folder, std::vector<FileEntry>& files,
                   const QStringList& extensions, int subFolders, WalkContext& context) {
  if (context.Terminated) return 0;
  // The folders still to walk, the next one on top: a folder's sub-folders go on in
  // reverse, so the first one found is walked first, and all below it before the second.
  std::vector<QString> pending{folder};
  std::vector<QString> found;
  bool first = true;
  while (!pending.empty()) {
    const QString current = std::move(pending.back());
    pending.pop_back();
    found.clear();
    const FolderResult result =
        ListFolder(current, files, extensions, subFolders, context, found);
    if (result == FolderResult::Terminated) return 0;
    if (first && result == FolderResult::Stopped) return 0;
    first = false;
    if (result == FolderResult::Listed && subFolders >= 1) {
      for (auto it = found.rbegin(); it != found.rend(); ++it) pending.push_back(std::move(*it));
    }
  }
  return static_cast<qint64>(files.size());
}

}  // namespace norvik
