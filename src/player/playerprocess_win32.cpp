// Finding a player's process on Windows: see playerprocess.h. The process list
// (CreateToolhelp32Snapshot) gives each process's file name; where the name is the
// program's, its full path (QueryFullProcessImageNameW) must be the program's too, so that
// another program of the same name elsewhere does not count. A process whose path cannot be
// read (another user's, an elevated one) counts by its name.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <tlhelp32.h>

#include <QDir>
#include <QFileInfo>

#include <iterator>

#include "player/playerprocess.h"

namespace norvik {
namespace {

// The full path of the process's executable; empty when it cannot be read.
QString ImagePath(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return QString();
  wchar_t path[32768];
  DWORD size = static_cast<DWORD>(std::size(path));
  const BOOL ok = QueryFullProcessImageNameW(process, 0, path, &size);
  CloseHandle(process);
  return ok ? QString::fromWCharArray(path, static_cast<qsizetype>(size)) : QString();
}

}  // namespace

bool ProgramIsRunning(const QString& program) {
  const QFileInfo file(QDir::fromNativeSeparators(program));
  if (program.isEmpty() || file.fileName().isEmpty()) return false;
  const QString target = QDir::toNativeSeparators(file.absoluteFilePath());
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
       more = Process32NextW(snapshot, &entry)) {
    if (QString::fromWCharArray(entry.szExeFile).compare(file.fileName(), Qt::CaseInsensitive) != 0)
      continue;
    const QString path = ImagePath(entry.th32ProcessID);
    found = path.isEmpty() || path.compare(target, Qt::CaseInsensitive) == 0;
  }
  CloseHandle(snapshot);
  return found;
}

bool ProcessAloneTellsRunning() { return true; }

}  // namespace norvik
