// Writer and reader of mp3db.txt.
#include "db/dbfile.h"

#include <QFileDevice>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define NORVIK_DBFILE_SSE2 1
#endif

#include "common/codepage.h"

namespace norvik {
namespace {

constexpr qsizetype kReadBlock = qsizetype(1) << 20;

// A field as a line can hold it: a line break would end the record and a TAB the field, so
// each becomes a space. (A TAB escaped by a backslash could not be told from a field that
// ends in a backslash before the next field.)
QString StoredField(const QString& text) {
  // Most fields hold none of the three: one look at each character, then the text itself.
  if (std::none_of(text.cbegin(), text.cend(),
                   [](QChar c) { return c == u'\t' || c == u'\r' || c == u'\n'; }))
    return text;
  QString copy = ReplaceLineBreaks(text);
  if (copy.contains(u'\t')) copy.replace(u'\t', u' ');
  return copy;
}

bool ReportWriteError(QIODevice& out, UserPrompt& prompt, int systemError) {
  prompt.ShowMessage(WriteErrorText(out, systemError), QString(), PromptButtons::Ok);
  if (auto* file = qobject_cast<QFileDevice*>(&out)) file->unsetError();
  return false;
}

// Whether the device's error text is the system's text for systemError.
bool IsSystemsText(const QIODevice& device, int systemError) {
  return systemError != 0 && qt_error_string(systemError) == device.errorString();
}

// A write that the system took only in part (the disk filled up during it) comes back
// from QFileDevice as a short count without a cause. The rest is still buffered or still
// to be written: asking once more makes the system say why it refuses.
bool FlushFully(QFileDevice& file, int& systemError) {
  errno = 0;
  if (file.flush()) return true;
  systemError = errno;
  if (IsSystemsText(file, systemError)) return false;
  file.unsetError();
  errno = 0;
  if (file.flush()) return true;
  systemError = errno;
  return false;
}

bool WriteFully(QIODevice& out, QByteArrayView bytes, int& systemError) {
  bool retried = false;
  while (!bytes.isEmpty()) {
    errno = 0;
    const qint64 n = out.write(bytes.data(), bytes.size());
    if (n > 0) {
      bytes = bytes.sliced(n);  // all of it, or a part: then the rest
      continue;
    }
    systemError = errno;
    auto* file = qobject_cast<QFileDevice*>(&out);
    if (file == nullptr || retried || IsSystemsText(out, systemError)) return false;
    file->unsetError();
    retried = true;
  }
  return true;
}

// Where the five fields of a line lie. A field marked escaped holds joined TABs, each
// preceded by its escaping backslash, which is dropped when the field is taken out.
struct FieldLayout {
  std::array<qsizetype, kDbFieldCount> begin{};
  std::array<qsizetype, kDbFieldCount> end{};
  std::array<bool, kDbFieldCount> escaped{};
};

// The TAB and the backslash as characters of View.
template <typename View>
struct DbChars {
  static constexpr char kTab = '\t';
  static constexpr char kBackslash = '\\';
};
template <>
struct DbChars<QStringView> {
  static constexpr QChar kTab = u'\t';
  static constexpr QChar kBackslash = u'\\';
};

// Works on UTF-8 bytes (QByteArrayView) or on decoded text (QStringView); never on
// code-page bytes, where a backslash byte can be the second half of a character.
template <typename View>
bool LayoutFields(View line, FieldLayout& layout) {
  using C = DbChars<View>;
  const qsizetype size = line.size();
  QVarLengthArray<qsizetype, 16> tabs;
  for (qsizetype at = line.indexOf(C::kTab); at >= 0; at = line.indexOf(C::kTab, at + 1))
    tabs.append(at);
  if (tabs.size() + 1 < kDbFieldCount) return false;
  qsizetype excess = tabs.size() + 1 - kDbFieldCount;
  int field = 0;
  layout.begin[0] = 0;
  for (const qsizetype t : tabs) {
    // The character before t belongs to the field being collected unless that field is
    // empty, in which case it is the previous TAB: a backslash there always ends this field.
    if (excess > 0 && t > 0 && line[t - 1] == C::kBackslash) {
      --excess;
      layout.escaped[field] = true;
      continue;
    }
    if (field == kDbFieldCount - 1) return false;
    layout.end[field] = t;
    ++field;
    layout.begin[field] = t + 1;
  }
  layout.end[field] = size;
  return field == kDbFieldCount - 1;
}

// One field (Out is QByteArray or QString); in an escaped field every TAB is an escaped
// one, whose backslash is dropped.
template <typename Out, typename View>
Out TakeField(View line, const FieldLayout& layout, int field) {
  using C = DbChars<View>;
  const View range = line.sliced(layout.begin[field], layout.end[field] - layout.begin[field]);
  if (!layout.escaped[field]) return Out(range.data(), range.size());
  Out out;
  out.reserve(range.size());
  for (qsizetype i = 0; i < range.size(); ++i) {
    if (range[i] == C::kBackslash && i + 1 < range.size() && range[i + 1] == C::kTab) continue;
    out.append(range[i]);
  }
  return out;
}

}  // namespace

int IoErrorNumber(const QIODevice& device, int systemError) {
  // errno may be left over from a call Qt made and expected to fail; it is the cause only
  // when its text is the one the device reports.
  if (systemError != 0 && qt_error_string(systemError) == device.errorString()) {
    return systemError;
  }
  const auto* file = qobject_cast<const QFileDevice*>(&device);
  if (file != nullptr && file->error() != QFileDevice::NoError) return static_cast<int>(file->error());
  return static_cast<int>(QFileDevice::WriteError);
}

QString WriteErrorText(const QIODevice& device, int systemError) {
  return QString::number(IoErrorNumber(device, systemError)) + u' ' + device.errorString();
}

QString ReplaceLineBreaks(const QString& text) {
  if (!text.contains(u'\r') && !text.contains(u'\n')) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out.append(u' ');
    } else if (c == u'\n') {
      out.append(u' ');
    } else {
      out.append(c);
    }
  }
  return out;
}

QString CleanField(QString& field) {
  if (field.contains(u'\t')) field.replace(u'\t', QStringLiteral("\\\t"));
  return field;
}

QString FormatDbLine(const TrackRecord& record) {
  if (record.Path.isEmpty()) return QString();
  const QChar tab = u'\t';
  return StoredField(record.Title) + tab + StoredField(record.Artist) + tab +
         StoredField(record.Album) + tab + StoredField(record.Comment) + tab +
         StoredField(record.Path);
}

QByteArray DbLineBytes(const TrackRecord& record) {
  // FormatDbLine's text in the program's code page, without the joined text made first.
  if (record.Path.isEmpty()) return QByteArray();
  const QString fields[kDbFieldCount] = {StoredField(record.Title), StoredField(record.Artist),
                                         StoredField(record.Album), StoredField(record.Comment),
                                         StoredField(record.Path)};
  const QStringView views[kDbFieldCount] = {fields[0], fields[1], fields[2], fields[3], fields[4]};
  return ToFileTextJoined(views, kDbFieldCount, u'\t', QByteArrayView("\r\n", 2));
}

QByteArray DbPathFieldBytes(const QString& path) { return ToFileText(StoredField(path)); }

bool WriteDbLines(const QByteArray* lines, int count, QIODevice& out, UserPrompt& prompt,
                  bool flush) {
  int systemError = 0;
  for (int i = 0; i < count; ++i) {
    const QByteArray& bytes = lines[i];
    if (bytes.isEmpty()) continue;
    if (!WriteFully(out, bytes, systemError)) return ReportWriteError(out, prompt, systemError);
  }
  // A buffered file only meets a full disk when its buffer goes out; make that happen at
  // this batch, so the build stops here and not silently at close.
  if (auto* file = flush ? qobject_cast<QFileDevice*>(&out) : nullptr) {
    if (!FlushFully(*file, systemError)) return ReportWriteError(out, prompt, systemError);
  }
  return true;
}

bool WriteDbBatch(const TrackBatch& batch, QIODevice& out, UserPrompt& prompt) {
  std::array<QByteArray, kBatchSize> lines;
  for (int i = 0; i < kBatchSize; ++i) lines[i] = DbLineBytes(batch[i]);
  return WriteDbLines(lines.data(), kBatchSize, out, prompt);
}

DbLineReader::DbLineReader(QIODevice& in, qint64 startOffset, qsizetype maxLine)
    : in_(&in), origin_(startOffset), lineStart_(startOffset), maxLine_(maxLine),
      bomChecked_(startOffset != 0) {}

DbLineReader::DbLineReader(QByteArrayView bytes, qint64 startOffset, qsizetype maxLine)
    : data_(bytes.data()), size_(bytes.size()), origin_(startOffset), lineStart_(startOffset),
      maxLine_(maxLine), eof_(true), bomChecked_(startOffset != 0) {}

const char* FindLineBreak(const char* p, const char* end) {
#ifdef NORVIK_DBFILE_SSE2
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    if (*p == '\r' || *p == '\n') return p;
  }
  return end;
}

bool DbLineReader::Fill() {
  if (eof_) return false;
  // Keep the unread tail (a part of one line) at the front, then append one block.
  if (pos_ > 0) {
    buffer_.remove(0, pos_);
    origin_ += pos_;
    pos_ = 0;
  }
  const qsizetype old = buffer_.size();
  buffer_.resize(old + kReadBlock);
  const qint64 got = in_->read(buffer_.data() + old, kReadBlock);
  if (got <= 0) {
    buffer_.resize(old);
    eof_ = true;
  } else {
    buffer_.resize(old + static_cast<qsizetype>(got));
  }
  data_ = buffer_.constData();
  size_ = buffer_.size();
  peakBuffered_ = std::max(peakBuffered_, size_);
  return got > 0;
}

bool DbLineReader::NextLineView(QByteArrayView& line) {
  for (;;) {
    if (pendingCr_) {
      // The previous line ended with a CR at the end of a block: a LF right behind it
      // belongs to that terminator.
      if (pos_ >= size_) Fill();
      if (pos_ < size_ && data_[pos_] == '\n') ++pos_;
      pendingCr_ = false;
    }
    if (!bomChecked_) {
      while (size_ - pos_ < 3 && Fill()) {
      }
      // The mark belongs to the first line, which still starts at 0.
      if (size_ - pos_ >= 3 && std::memcmp(data_ + pos_, "\xEF\xBB\xBF", 3) == 0) {
        pos_ += 3;
        bomSkipped_ = true;
        beganWithMark_ = true;
      }
      bomChecked_ = true;
    }
    // Skipping: the line has outgrown the limit; its bytes are dropped as they come.
    bool skipping = false;
    qsizetype scanFrom = pos_;
    for (;;) {
      const char* hit = FindLineBreak(data_ + scanFrom, data_ + size_);
      if (hit != data_ + size_) {
        const qsizetype at = hit - data_;
        const bool tooLong = skipping || at - pos_ > maxLine_;
        lineStart_ = bomSkipped_ ? 0 : origin_ + pos_;
        bomSkipped_ = false;
        line = QByteArrayView(data_ + pos_, at - pos_);
        pos_ = at + 1;
        if (*hit == '\r') {
          if (pos_ < size_) {
            if (data_[pos_] == '\n') ++pos_;
          } else {
            pendingCr_ = true;
          }
        }
        if (tooLong) {
          ++skippedLong_;
          break;  // on to the next line
        }
        return true;
      }
      if (size_ - pos_ > maxLine_ && !skipping) skipping = true;
      if (skipping) pos_ = size_;  // drop what was read of the line
      const qsizetype searched = size_ - pos_;
      if (!Fill()) {
        if (pos_ >= size_) {
          if (skipping) ++skippedLong_;
          return false;
        }
        lineStart_ = bomSkipped_ ? 0 : origin_ + pos_;
        bomSkipped_ = false;
        line = QByteArrayView(data_ + pos_, size_ - pos_);
        pos_ = size_;
        return true;
      }
      scanFrom = pos_ + searched;
    }
  }
}

bool DbLineReader::NextLine(QByteArray& line) {
  QByteArrayView view;
  if (!NextLineView(view)) return false;
  line.resize(0);
  line.append(view.data(), view.size());
  return true;
}

bool SplitDbFields(QByteArrayView utf8Line, DbFieldsUtf8& out) {
  FieldLayout layout;
  if (!LayoutFields(utf8Line, layout)) return false;
  for (int f = 0; f < kDbFieldCount; ++f) out[f] = TakeField<QByteArray>(utf8Line, layout, f);
  return true;
}

DbFields DbFieldsFromUtf8(const DbFieldsUtf8& fields) {
  DbFields text;
  for (int f = 0; f < kDbFieldCount; ++f) text[f] = QString::fromUtf8(fields[f]);
  return text;
}

DbReadResult ReadDbLine(DbLineReader& reader, DbFields& fields) {
  QByteArrayView raw;
  if (!reader.NextLineView(raw)) return DbReadResult::End;
  // Decode first, split after: in CP932 a 0x5C byte can be the second half of a character.
  const QString line = FromFileText(raw);
  FieldLayout layout;
  if (!LayoutFields(QStringView(line), layout)) return DbReadResult::Malformed;
  for (int f = 0; f < kDbFieldCount; ++f) fields[f] = TakeField<QString>(QStringView(line), layout, f);
  return DbReadResult::Ok;
}

}  // namespace norvik
