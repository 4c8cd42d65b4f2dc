// The CSV writer.
#include "export/csvwriter.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

#include "common/codepage.h"
#include "common/pathstyle.h"
#include "common/programfolder.h"
#include "db/writeback.h"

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
               {csvfields::Comment(), Source::Comment},
               {csvfields::FullPath(), Source::FullPath}};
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
  // fd: the file's descriptor when out is a file whose pages may be written back early.
  CsvStream(QIODevice& out, const CsvSettings& settings, int fd = -1)
      : out_(out), format_(settings, PathSeparator()), fd_(fd) {
    buffer_.resize(kChunkBytes);
  }

  std::size_t Rows() const { return rows_; }

  bool Header() {
    if (failed_) return false;
    QByteArray line;
    format_.AppendHeader(line);
    // The header line always ends with CR LF, rows or none; the first row then needs none.
    line += "\r\n";
    if (!Room(static_cast<std::size_t>(line.size()) + 2)) return false;
    LineBreak();
    std::memcpy(buffer_.data() + used_, line.constData(), static_cast<std::size_t>(line.size()));
    used_ += static_cast<std::size_t>(line.size());
    lineWritten_ = false;
    return true;
  }

  bool Rows(const DbTable* table, const CsvWriteHooks& hooks) {
    if (failed_ || table == nullptr) return !failed_;
    using Source = CsvLineFormat::Source;
    // Each exported field as the column it reads; the file name is cut from the path.
    struct Field {
      DbTable::ColumnView column;
      bool fileName = false;
      bool unknown = false;
      bool quotesInside = false;  // some value of the column holds a quote mark
    };
    const char separator = format_.separator_;
    const char pathSeparator = format_.pathSeparator_;
    const bool quote = format_.quote_;

    QElapsedTimer sinceEvents;
    sinceEvents.start();
    std::size_t written = 0;
    // The table holds its rows in chunks, each with its own column buffers.
    for (std::size_t chunk = 0; chunk < table->ChunkCount(); ++chunk) {
      std::vector<Field> fields;
      for (const Source source : format_.fields_) {
        Field f;
        switch (source) {
          case Source::FileName: f.fileName = true; [[fallthrough]];
          case Source::FullPath: f.column = table->Column(chunk, kDbPath, false); break;
          case Source::Title: f.column = table->Column(chunk, kDbTitle, false); break;
          case Source::Artist: f.column = table->Column(chunk, kDbArtist, false); break;
          case Source::Album: f.column = table->Column(chunk, kDbAlbum, false); break;
          case Source::Comment: f.column = table->Column(chunk, kDbComment, false); break;
          case Source::Unknown: f.unknown = true; break;
        }
        // One sweep over the column spares a search in each of its values.
        if (!f.unknown && f.column.Rows > 0) {
          const std::size_t bytes = f.column.Offsets[f.column.Rows];
          f.quotesInside = bytes > 0 && std::memchr(f.column.Text, '"', bytes) != nullptr;
        }
        fields.push_back(f);
      }
      const std::size_t count = table->Column(chunk, kDbTitle, false).Rows;
      for (std::size_t row = 0; row < count; ++row) {
        if (!Room(2)) return false;
        LineBreak();
        bool first = true;
        for (const Field& f : fields) {
          const char* s = nullptr;
          const char* e = nullptr;
          if (!f.unknown) {
            s = f.column.Text + f.column.Offsets[row];
            e = f.column.Text + f.column.Offsets[row + 1];
            if (f.fileName) {
              for (const char* q = e; q > s; --q) {
                if (q[-1] == pathSeparator) {
                  s = q;
                  break;
                }
              }
            }
          }
          const auto n = static_cast<std::size_t>(e - s);
          // Room for the separator, the value with every quote doubled, and its quotes.
          if (!Room(1 + (quote ? 2 * n + 2 : n))) return false;
          char* p = buffer_.data() + used_;
          if (!first) *p++ = separator;
          first = false;
          if (f.unknown) {  // empty and never quoted
            used_ = static_cast<std::size_t>(p - buffer_.data());
            continue;
          }
          if (!quote) {
            if (n != 0) std::memcpy(p, s, n);
            p += n;
          } else if (!f.quotesInside) {
            *p++ = '"';
            if (n != 0) std::memcpy(p, s, n);
            p += n;
            *p++ = '"';
          } else {
            *p++ = '"';
            while (s != e) {
              const void* hit = std::memchr(s, '"', static_cast<std::size_t>(e - s));
              const char* stop = hit != nullptr ? static_cast<const char*>(hit) + 1 : e;
              std::memcpy(p, s, static_cast<std::size_t>(stop - s));
              p += stop - s;
              if (hit != nullptr) *p++ = '"';  // the quote doubled
              s = stop;
            }
            *p++ = '"';
          }
          used_ = static_cast<std::size_t>(p - buffer_.data());
        }
        ++rows_;
        ++written;
        if (hooks.ProcessEvents && written % kCsvRowsPerCheck == 0 &&
            sinceEvents.elapsed() >= hooks.ProcessEventsIntervalMs) {
          hooks.ProcessEvents();
          sinceEvents.restart();
        }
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
      written_ += n;
    }
    writeBack_.Written(fd_, written_);
    return true;
  }

 private:
  // Makes room for n more bytes: the buffer is written out first when they do not fit, and
  // grows for a value longer than the whole buffer. It is called before whole values only,
  // so a conversion to the code page never sees part of a character. False when a write
  // failed.
  bool Room(std::size_t n) {
    if (used_ + n <= buffer_.size()) return true;
    if (!Flush()) return false;
    if (n > buffer_.size()) buffer_.resize(n);
    return true;
  }

  // CR LF before every line but the first.
  void LineBreak() {
    if (lineWritten_) {
      buffer_[used_++] = '\r';
      buffer_[used_++] = '\n';
    }
    lineWritten_ = true;
  }

  QIODevice& out_;
  CsvLineFormat format_;
  int fd_ = -1;
  qint64 written_ = 0;
  WriteBackPacer writeBack_{qint64{8} << 20};  // started for every 8 MiB written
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
  stream_ = std::make_unique<CsvStream>(*file_, settings_, file_->handle());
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
