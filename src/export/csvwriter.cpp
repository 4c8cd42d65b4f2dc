// The CSV writer.
#include "export/csvwriter.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

#include "common/codepage.h"
#include "common/programfolder.h"

namespace norvik {
namespace {

// The formatted text is written in pieces of about this size.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

}  // namespace

// ---- line format ----------------------------------------------------------------------------

CsvLineFormat::CsvLineFormat(const CsvSettings& settings, QChar pathSeparator)
    : separator_(settings.Separator == kCsvCommaSeparator ? ',' : '\t'),
      quote_(settings.Quote == 1),
      pathSeparator_(static_cast<char>(pathSeparator.toLatin1())) {
  const struct {
    QString name;
    Source source;
  } known[] = {{csvfields::FileName(), Source::FileName}, {csvfields::Title(), Source::Title},
               {csvfields::Artist(), Source::Artist},     {csvfields::Album(), Source::Album},
               {csvfields::Comment(), Source::Comment},   {csvfields::FullPath(), Source::FullPath}};
  for (qsizetype i = 0; i < settings.ItemNames.size(); ++i) {
    if (i >= settings.ItemChecks.size() || settings.ItemChecks[i] != 1) continue;
    const QString& name = settings.ItemNames[i];
    Source source = Source::Unknown;
    for (const auto& k : known) {
      if (name == k.name) source = k.source;
    }
    fields_.push_back(source);
    names_.push_back(name.toUtf8());
  }
}

QByteArrayView CsvLineFormat::Value(const DbTable& table, std::size_t row, Source source) const {
  switch (source) {
    case Source::Title: return table.Field(row, kDbTitle);
    case Source::Artist: return table.Field(row, kDbArtist);
    case Source::Album: return table.Field(row, kDbAlbum);
    case Source::Comment: return table.Field(row, kDbComment);
    case Source::FullPath: return table.Field(row, kDbPath);
    case Source::FileName: {
      const QByteArrayView path = table.Field(row, kDbPath);
      for (qsizetype i = path.size(); i > 0; --i) {
        if (path[i - 1] == pathSeparator_) return path.sliced(i);
      }
      return path;
    }
    case Source::Unknown: break;
  }
  return {};
}

std::size_t CsvLineFormat::MaxRowBytes(const DbTable& table, std::size_t row) const {
  std::size_t n = fields_.size();  // separators, with room to spare
  for (const Source source : fields_) {
    const auto len = static_cast<std::size_t>(Value(table, row, source).size());
    n += quote_ ? 2 * len + 2 : len;
  }
  return n;
}

std::size_t CsvLineFormat::WriteRow(const DbTable& table, std::size_t row, char* out) const {
  char* p = out;
  bool first = true;
  for (const Source source : fields_) {
    if (!first) *p++ = separator_;
    first = false;
    if (source == Source::Unknown) continue;  // empty and never quoted
    const QByteArrayView v = Value(table, row, source);
    const char* s = v.data();
    const char* const end = s + v.size();
    if (!quote_) {
      if (s != end) std::memcpy(p, s, static_cast<std::size_t>(end - s));
      p += end - s;
      continue;
    }
    *p++ = '"';
    while (s != end) {
      const void* hit = std::memchr(s, '"', static_cast<std::size_t>(end - s));
      const char* stop = hit != nullptr ? static_cast<const char*>(hit) + 1 : end;
      std::memcpy(p, s, static_cast<std::size_t>(stop - s));
      p += stop - s;
      if (hit != nullptr) *p++ = '"';  // the quote doubled
      s = stop;
    }
    *p++ = '"';
  }
  return static_cast<std::size_t>(p - out);
}

void CsvLineFormat::AppendRow(const DbTable& table, std::size_t row, QByteArray& out) const {
  const qsizetype at = out.size();
  out.resize(at + static_cast<qsizetype>(MaxRowBytes(table, row)));
  out.resize(at + static_cast<qsizetype>(WriteRow(table, row, out.data() + at)));
}

void CsvLineFormat::AppendHeader(QByteArray& out) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (i > 0) out += separator_;
    if (quote_) out += '"';
    out += names_[i];
    if (quote_) out += '"';
  }
}

// ---- the stream of lines --------------------------------------------------------------------

// Formats lines into a buffer and writes it to the device whenever it fills.
class CsvStream {
 public:
  CsvStream(QIODevice& out, const CsvSettings& settings)
      : out_(out), format_(settings, PathSeparator()) {
    buffer_.resize(kChunkBytes);
  }

  bool HasFields() const { return format_.HasFields(); }
  bool Failed() const { return failed_; }
  std::size_t Rows() const { return rows_; }

  bool Header() {
    if (failed_) return false;
    QByteArray line;
    format_.AppendHeader(line);
    char* const start = Room(static_cast<std::size_t>(line.size()) + 2);
    if (start == nullptr) return false;
    char* p = LineBreak(start);
    std::memcpy(p, line.constData(), static_cast<std::size_t>(line.size()));
    p += line.size();
    used_ += static_cast<std::size_t>(p - start);
    return true;
  }

  bool Rows(const DbTable* table, const CsvWriteHooks& hooks) {
    if (failed_ || table == nullptr) return !failed_;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const std::size_t count = table->RowCount();
    for (std::size_t row = 0; row < count; ++row) {
      char* const start = Room(format_.MaxRowBytes(*table, row) + 2);
      if (start == nullptr) return false;
      char* p = LineBreak(start);
      p += format_.WriteRow(*table, row, p);
      used_ += static_cast<std::size_t>(p - start);
      ++rows_;
      if (hooks.ProcessEvents && (row + 1) % kCsvRowsPerCheck == 0 &&
          sinceEvents.elapsed() >= hooks.ProcessEventsIntervalMs) {
        hooks.ProcessEvents();
        sinceEvents.restart();
      }
    }
    return true;
  }

  bool Flush() {
    if (failed_) return false;
    if (used_ == 0) return true;
    const char* data = buffer_.data();
    qint64 size = static_cast<qint64>(used_);
    QByteArray converted;
    if (!FileTextIsUtf8()) {
      converted = ToFileText(QString::fromUtf8(data, static_cast<qsizetype>(used_)));
      data = converted.constData();
      size = converted.size();
    }
    used_ = 0;
    while (size > 0) {
      const qint64 n = out_.write(data, size);
      if (n <= 0) {
        failed_ = true;
        return false;
      }
      data += n;
      size -= n;
    }
    return true;
  }

 private:
  // Where n more bytes can be formatted: the buffer is written out first when they do not
  // fit, and grows for a line longer than the whole buffer. Null when a write failed.
  char* Room(std::size_t n) {
    if (used_ + n > buffer_.size()) {
      if (!Flush()) return nullptr;
      if (n > buffer_.size()) buffer_.resize(n);
    }
    return buffer_.data() + used_;
  }

  // CR LF before every line but the first.
  char* LineBreak(char* p) {
    if (lineWritten_) {
      *p++ = '\r';
      *p++ = '\n';
    }
    lineWritten_ = true;
    return p;
  }

  QIODevice& out_;
  CsvLineFormat format_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::size_t rows_ = 0;
  bool lineWritten_ = false;
  bool failed_ = false;
};

bool WriteCsv(QIODevice& out, const CsvSettings& settings, bool header, const DbTable* table,
              const CsvWriteHooks& hooks) {
  CsvStream stream(out, settings);
  if (header) stream.Header();
  stream.Rows(table, hooks);
  return stream.Flush();
}

// ---- the file -------------------------------------------------------------------------------

CsvFileWriter::CsvFileWriter(const QString& path, const CsvSettings& settings)
    : path_(path), settings_(settings) {}

CsvFileWriter::~CsvFileWriter() {
  stream_.reset();
  if (file_ && file_->isOpen()) file_->cancelWriting();
}

CsvWriteStatus CsvFileWriter::Open() {
  opened_ = true;
  if (!CsvLineFormat(settings_, PathSeparator()).HasFields()) {
    status_ = CsvWriteStatus::NoFields;
    return status_;
  }
  if (path_.isEmpty()) {
    status_ = CsvWriteStatus::OpenFailed;
    error_ = QStringLiteral("no file name");
    return status_;
  }
  // QSaveFile renames its temporary file over the target: a device node or a FIFO would be
  // replaced by a plain file, so only regular files are ever replaced.
  const QFileInfo target(path_);
  if (target.exists() && !target.isFile()) {
    status_ = CsvWriteStatus::NotRegularFile;
    error_ = QStringLiteral("not a regular file");
    return status_;
  }
  file_ = std::make_unique<QSaveFile>(path_);
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    status_ = CsvWriteStatus::OpenFailed;
    error_ = file_->errorString();
    file_.reset();
    return status_;
  }
  stream_ = std::make_unique<CsvStream>(*file_, settings_);
  return status_;
}

bool CsvFileWriter::WriteHeader() {
  if (status_ != CsvWriteStatus::Written || !stream_) return false;
  if (!stream_->Header()) {
    status_ = CsvWriteStatus::WriteFailed;
    error_ = file_->errorString();
    return false;
  }
  return true;
}

bool CsvFileWriter::WriteRows(const DbTable* table, const CsvWriteHooks& hooks) {
  if (status_ != CsvWriteStatus::Written || !stream_) return false;
  if (!stream_->Rows(table, hooks)) {
    status_ = CsvWriteStatus::WriteFailed;
    error_ = file_->errorString();
    return false;
  }
  return true;
}

CsvWriteResult CsvFileWriter::Commit() {
  CsvWriteResult result;
  if (!opened_) Open();
  if (status_ == CsvWriteStatus::Written && stream_) {
    result.Rows = stream_->Rows();
    if (!stream_->Flush()) {
      status_ = CsvWriteStatus::WriteFailed;
      error_ = file_->errorString();
    } else if (!file_->commit()) {
      status_ = CsvWriteStatus::CommitFailed;
      error_ = file_->errorString();
    }
  }
  stream_.reset();
  if (status_ != CsvWriteStatus::Written) {
    if (file_ && file_->isOpen()) file_->cancelWriting();
    result.Rows = 0;
  }
  file_.reset();
  result.Status = status_;
  result.ErrorString = error_;
  return result;
}

QString CsvFileWriter::ErrorString() const { return error_; }

CsvWriteResult WriteCsvFile(const QString& path, const CsvSettings& settings, bool header,
                            const DbTable* table, const CsvWriteHooks& hooks) {
  CsvFileWriter writer(path, settings);
  if (writer.Open() == CsvWriteStatus::Written) {
    if (header) writer.WriteHeader();
    writer.WriteRows(table, hooks);
  }
  return writer.Commit();
}

}  // namespace norvik
