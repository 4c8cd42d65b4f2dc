// The CSV writer: every row of a database table as one line of the export file, with the
// fields, order, separator and quoting of a CsvSettings record.
//
// Line format: the exported fields are the positions of ItemNames whose ItemChecks entry is
// 1, in list order, joined by a TAB (Separator 0) or a comma (Separator 1). With Quote 1
// every value of a known field is wrapped in double quotes, a quote inside it doubled; an
// unknown field name exports as an empty value without quotes. The header line holds the
// names themselves (quoted the same way, never escaped) and always ends with CR LF, so a
// table without rows gives the header line with its line end. Data lines are separated by
// CR LF: every data line but the last ends with it. The file is in the program's code page.
//
// Rows are formatted into a buffer of about a megabyte and written as it fills, so an export
// never holds the whole text. Files are written through QSaveFile: the target is replaced
// only once the whole file is written and committed; after any failure it is left as it was.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QIODevice>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "export/csvsettings.h"
#include "search/dbtable.h"

class QSaveFile;

namespace norvik {

class CsvStream;

struct CsvWriteHooks {
  // Runs now and then while rows are written (a window stays painted on a large export);
  // may be empty.
  std::function<void()> ProcessEvents;
  // The least time between two ProcessEvents calls; 0 calls it every kCsvRowsPerCheck rows.
  int ProcessEventsIntervalMs = 50;
};

// How often the writer looks at the clock for ProcessEvents.
inline constexpr std::size_t kCsvRowsPerCheck = 256;

// The exported fields of one settings record, and the header line built from them.
class CsvLineFormat {
 public:
  // pathSeparator: the separator before a path's file name ("\" on Windows, "/" elsewhere).
  explicit CsvLineFormat(const CsvSettings& settings, QChar pathSeparator);

  // Whether any field is exported; without one there is no line to build.
  bool HasFields() const { return !fields_.empty(); }

  // Appends the header line as UTF-8, without a line end.
  void AppendHeader(QByteArray& out) const;

 private:
  friend class CsvStream;  // builds the data lines from the same fields
  enum class Source { FileName, Title, Artist, Album, Comment, FullPath, Unknown };

  std::vector<Source> fields_;
  std::vector<QByteArray> names_;  // UTF-8, in field order
  char separator_ = '\t';
  bool quote_ = false;
  char pathSeparator_ = '/';
};

enum class CsvWriteStatus {
  Written,
  NoFields,        // no field is exported: nothing was written, the target is untouched
  NotRegularFile,  // the target exists but is a folder, a device, a FIFO...: left alone
  OpenFailed,      // the file could not be created
  WriteFailed,     // writing failed part way: the target is untouched
  CommitFailed,    // the finished file could not replace the target: it is untouched
};

struct CsvWriteResult {
  CsvWriteStatus Status = CsvWriteStatus::Written;
  QString ErrorString;   // the system's description of a failure
  std::size_t Rows = 0;  // data lines written
  bool Ok() const { return Status == CsvWriteStatus::Written; }
};

// Writes the lines to out as they are formatted: the header when header is set, then one
// line per row of table (none when table is null). False when a write fails.
bool WriteCsv(QIODevice& out, const CsvSettings& settings, bool header, const DbTable* table,
              const CsvWriteHooks& hooks = {});

// One export file, step by step: Open, then the header and the rows, then Commit. The
// target is replaced at Commit only; a writer destroyed before (or after a failure) leaves
// it as it was and removes its temporary file.
class CsvFileWriter {
 public:
  CsvFileWriter(const QString& path, const CsvSettings& settings);
  ~CsvFileWriter();
  CsvFileWriter(const CsvFileWriter&) = delete;
  CsvFileWriter& operator=(const CsvFileWriter&) = delete;

  // Written when the temporary file is open; NoFields, NotRegularFile or OpenFailed.
  CsvWriteStatus Open();
  // False (WriteFailed) when a write fails; later calls then do nothing.
  bool WriteHeader();
  bool WriteRows(const DbTable* table, const CsvWriteHooks& hooks = {});
  // Replaces the target with the file written. Reports the first failure of any step.
  CsvWriteResult Commit();

 private:
  QString path_;
  CsvSettings settings_;
  std::unique_ptr<QSaveFile> file_;
  std::unique_ptr<CsvStream> stream_;
  CsvWriteStatus status_ = CsvWriteStatus::Written;
  QString error_;
  bool opened_ = false;
};

// The whole export in one call: Open, the header when header is set, every row of table,
// Commit.
CsvWriteResult WriteCsvFile(const QString& path, const CsvSettings& settings, bool header,
                            const DbTable* table, const CsvWriteHooks& hooks = {});

}  // namespace norvik
