// The export command (CSV書き出し): the dialog, the overwrite question, the file written from
// DbCache, and the settings remembered once it is written.
#pragma once

#include <functional>

#include "export/csvsettings.h"
#include "export/csvwriter.h"
#include "search/dbtable.h"

class QWidget;

namespace norvik {

class CsvExportDialog;
class UserPrompt;

struct CsvExportContext {
  QWidget* Parent = nullptr;
  UserPrompt* Prompt = nullptr;       // the questions and messages (not owned)
  CsvSettings* Remembered = nullptr;  // the run's settings: filled in, and set once written
  DbCache* Cache = nullptr;           // the rows written
  // Fills an empty cache before the rows are written (the window's search pass over the
  // whole database); may be empty. What it leaves in the cache is written.
  std::function<void()> FillCache;
  // The event passes while a large export is written (none when its ProcessEvents is empty).
  CsvWriteHooks Hooks;
};

enum class CsvExportOutcome { Written, Cancelled };

// Runs one export:
//   1. loads the dialog; 2. fills it from the remembered settings when they name a file;
//   3. shows it (cancelled: the export ends); 4. reads it back;
//   5. a regular file of that name: "上書き確認" (OK / Cancel; Cancel: back to 2);
//   6. opens the file (a failure, or a target that is not a regular file: the creation-failure
//      message, back to 2); 7. the header line when its box is ticked;
//   8. an empty cache is filled; 9. every cached row; 10. the file replaces the target (a
//      failure: the creation-failure message, back to 2, the old file untouched);
//   11. the settings read back become the remembered ones; 12. the dialog is unloaded.
// A busy pointer shows while the file is written.
CsvExportOutcome RunCsvExport(const CsvExportContext& context);

}  // namespace norvik
