// The export command.
#include "export/csvexport_ui.h"

#include <QFileInfo>
#include <QGuiApplication>

#include "common/userprompt.h"
#include "export/csvexportdialog_ui.h"
#include "export/csvtexts.h"
#include "export/csvwriter.h"

namespace norvik {
namespace {

// The busy pointer while the file is written; gone before any message box.
class BusyPointer {
 public:
  BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyPointer() { Release(); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
  void Release() {
    if (active_) QGuiApplication::restoreOverrideCursor();
    active_ = false;
  }

 private:
  bool active_ = true;
};

}  // namespace

CsvExportOutcome RunCsvExport(const CsvExportContext& context) {
  UserPrompt& prompt = *context.Prompt;
  CsvSettings& remembered = *context.Remembered;
  CsvExportDialog dialog(prompt, context.Parent);
  for (;;) {
    if (!remembered.FileName.isEmpty()) dialog.Fill(remembered);
    if (!dialog.ShowModal()) return CsvExportOutcome::Cancelled;
    const CsvSettings working = dialog.ReadBack();
    const bool header = dialog.HeaderChecked();

    // Only a regular file is offered for replacing; anything else fails to open below.
    const QFileInfo target(working.FileName);
    if (!working.FileName.isEmpty() && target.exists() && target.isFile() &&
        prompt.ShowMessage(csvtexts::OverwriteQuestion(), csvtexts::OverwriteTitle(),
                           PromptButtons::OkCancel) != PromptAnswer::Ok) {
      continue;
    }

    CsvFileWriter writer(working.FileName, working);
    if (writer.Open() != CsvWriteStatus::Written) {
      prompt.ShowMessage(csvtexts::CreationFailedMessage());
      continue;
    }
    if (header) writer.WriteHeader();
    if (context.Cache->IsEmpty() && context.FillCache) context.FillCache();
    CsvWriteResult result;
    {
      BusyPointer busy;
      // The table stays alive while it is written, whatever the cache does meanwhile.
      const std::shared_ptr<const DbTable> table = context.Cache->Table();
      writer.WriteRows(table.get(), context.Hooks);
      result = writer.Commit();
    }
    if (!result.Ok()) {
      prompt.ShowMessage(csvtexts::CreationFailedMessage());
      continue;
    }
    remembered = working;
    return CsvExportOutcome::Written;
  }
}

}  // namespace norvik
