// Reading and writing the settings file.
#include "core/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <optional>

#include "common/codepage.h"
#include "common/programfolder.h"
#include "db/dbfile.h"
#include "db/filecontrol.h"

namespace norvik {
namespace {

namespace keys = settingskeys;

// The CSV items of the settings file: positions 1 to 6 (an export writes six). Tags with
// other positions are no keys of the file and are ignored like any unknown tag.
constexpr int kCsvItemKeys = 6;

// The position of a numbered tag (prefix, one character, ">"), when that character is a
// digit from 1 to max. Other tags are not numbered tags of the key.
std::optional<int> NumberedIndex(QStringView tag, QLatin1String prefix, int max) {
  if (tag.size() != prefix.size() + 2 || !tag.startsWith(prefix) || !tag.endsWith(u'>'))
    return std::nullopt;
  const char16_t c = tag[prefix.size()].unicode();
  if (c < u'1' || c > u'0' + max) return std::nullopt;
  return static_cast<int>(c - u'0');
}

// A decimal number, a fractional part rounded (half away from zero); it must fit 32 bits.
bool ToInt(const QString& value, int& out) {
  bool ok = false;
  const double d = value.toDouble(&ok);  // C locale; surrounding white space allowed
  if (!ok || !std::isfinite(d)) return false;
  const double r = std::round(d);
  if (r < double(INT_MIN) || r > double(INT_MAX)) return false;
  out = static_cast<int>(r);
  return true;
}

// "True"/"False" in any case, or a number (0 is false).
bool ToBool(const QString& value, bool& out) {
  const QString t = value.trimmed();
  if (t.compare(keys::kTrue, Qt::CaseInsensitive) == 0) {
    out = true;
    return true;
  }
  if (t.compare(keys::kFalse, Qt::CaseInsensitive) == 0) {
    out = false;
    return true;
  }
  int n = 0;
  if (!ToInt(t, n)) return false;
  out = n != 0;
  return true;
}

// A check-box state: 0 off, 1 on, 2 greyed. Other numbers cannot be shown by a box.
bool ToCheckState(const QString& value, int& out) {
  int n = 0;
  if (!ToInt(value, n) || n < 0 || n > 2) return false;
  out = n;
  return true;
}

// Lists that the numbered CSV tags address: resized to exactly index entries, then set.
template <typename List, typename Value>
void SetAt(List& list, int index, const Value& value) {
  list.resize(index);
  list[index - 1] = value;
}

// Applies one line; false when its value cannot be converted (the load stops there).
bool ApplyLine(const QString& line, Settings& data) {
  const qsizetype gt = line.indexOf(u'>');
  if (gt < 0) return true;
  const QStringView tag = QStringView(line).left(gt + 1);
  const QString value = line.mid(gt + 1);

  if (tag == keys::kApplication) {
    data.PlayerPath = value;
  } else if (tag == keys::kSerchPath) {
    data.SearchFolder = value;
  } else if (tag == keys::kRecursive) {
    return ToCheckState(value, data.Recursive);
  } else if (tag == keys::kWidth) {
    return ToInt(value, data.Width);
  } else if (tag == keys::kHeight) {
    return ToInt(value, data.Height);
  } else if (tag == keys::kX) {
    return ToInt(value, data.X);
  } else if (tag == keys::kY) {
    return ToInt(value, data.Y);
  } else if (tag == keys::kWState) {
    return ToInt(value, data.WindowState);
  } else if (tag == keys::kCkValue6) {
    return ToCheckState(value, data.FoldingBox);
  } else if (tag == keys::kKeyWd) {
    // Every entry is followed by a TAB; the piece after the last TAB is not an entry.
    const QStringList pieces = value.split(u'\t');
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) data.KeywordHistory.append(pieces[i]);
  } else if (tag == keys::kCsvFileName) {
    data.Csv.FileName = value;
  } else if (tag == keys::kCsvSeparator) {
    return ToInt(value, data.Csv.Separator);
  } else if (tag == keys::kCsvQuote) {
    return ToInt(value, data.Csv.Quote);
  } else if (const auto op = NumberedIndex(tag, keys::kOpValuePrefix, kMatchModeCount)) {
    bool on = false;
    if (!ToBool(value, on)) return false;
    // Option buttons of one group: switching one on switches the others off.
    if (on) data.MatchModeButtons.fill(false);
    data.MatchModeButtons[*op - 1] = on;
  } else if (const auto ck = NumberedIndex(tag, keys::kCkValuePrefix, kFieldBoxCount)) {
    return ToCheckState(value, data.FieldBoxes[*ck - 1]);
  } else if (const auto item = NumberedIndex(tag, keys::kCsvItemPrefix, kCsvItemKeys)) {
    SetAt(data.Csv.ItemNames, *item, value);
  } else if (const auto check = NumberedIndex(tag, keys::kCsvCheckPrefix, kCsvItemKeys)) {
    int flag = 0;
    if (!ToInt(value, flag)) return false;
    SetAt(data.Csv.ItemChecks, *check, flag);
  }
  // Any other tag is ignored.
  return true;
}

// A text value on one line of its own.
QString OneLine(const QString& text) { return ReplaceLineBreaks(text); }

// A history entry: TAB separates the entries, so it cannot stand inside one.
QString HistoryEntry(const QString& text) {
  QString entry = ReplaceLineBreaks(text);
  entry.replace(u'\t', u' ');
  return entry;
}

QString BoolText(bool b) { return b ? QString(keys::kTrue) : QString(keys::kFalse); }

QString FormatSettings(const Settings& data) {
  const QLatin1String crlf("\r\n");
  QString text;
  auto line = [&](const QString& tag, const QString& value) { text += tag + value + crlf; };
  auto number = [&](const QString& tag, int value) { line(tag, QString::number(value)); };

  line(keys::kApplication, OneLine(data.PlayerPath));
  line(keys::kSerchPath, OneLine(data.SearchFolder));
  number(keys::kRecursive, data.Recursive);
  number(keys::kWidth, data.Width);
  number(keys::kHeight, data.Height);
  number(keys::kX, data.X);
  number(keys::kY, data.Y);
  number(keys::kWState, data.WindowState);
  for (int i = 0; i < kMatchModeCount; ++i)
    line(keys::kOpValuePrefix + QString::number(i + 1) + u'>',
         BoolText(data.MatchModeButtons[i]));
  for (int i = 0; i < kFieldBoxCount; ++i)
    number(keys::kCkValuePrefix + QString::number(i + 1) + u'>', data.FieldBoxes[i]);
  number(keys::kCkValue6, data.FoldingBox);
  QString history;
  for (const QString& entry : data.KeywordHistory) history += HistoryEntry(entry) + u'\t';
  line(keys::kKeyWd, history);

  if (data.Csv.FileName.isEmpty()) return text;
  line(keys::kCsvFileName, OneLine(data.Csv.FileName));
  number(keys::kCsvSeparator, data.Csv.Separator);
  number(keys::kCsvQuote, data.Csv.Quote);
  for (qsizetype i = 0; i < data.Csv.ItemNames.size(); ++i) {
    const QString position = QString::number(i + 1);
    line(keys::kCsvItemPrefix + position + u'>', OneLine(data.Csv.ItemNames[i]));
    // A position without a flag is written as not exported.
    number(keys::kCsvCheckPrefix + position + u'>',
           i < data.Csv.ItemChecks.size() ? data.Csv.ItemChecks[i] : 0);
  }
  return text;
}

SettingsWriteResult WriteFailure(const QFileDevice& file, int systemError) {
  SettingsWriteResult result;
  result.Ok = false;
  result.ErrorNumber = IoErrorNumber(file, systemError);
  result.Description = file.errorString();
  return result;
}

}  // namespace

QString SettingsWriteResult::Message() const {
  return QString::number(ErrorNumber) + u',' + Description;
}

QString SettingsFilePath() {
  return JoinPath(SettingsFolder(), ExecutableBaseName() + keys::kFileExtension);
}

QString SettingsFilePathToRead(const QString& baseName) {
  const QString name = baseName.isEmpty() ? ExecutableBaseName() : baseName;
  return PathToRead(SettingsFolder(), name + keys::kFileExtension);
}

void RemoveOlderSettingsFile() {
  RemoveOlderCopies(SettingsFolder(), {ExecutableBaseName() + keys::kFileExtension});
}

SettingsLoadResult ReadSettingsFile(const QString& path, Settings& data) {
  data.Csv.ItemNames = QStringList{QString()};
  data.Csv.ItemChecks = QList<int>{0};
  SettingsLoadResult result;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return result;
  result.Opened = true;
  // Lines end at CR LF or a CR alone, as in the database; a LF alone ends one too, since
  // no value holds one and a file edited by hand may have lost its CRs.
  DbLineReader reader(file);
  QByteArrayView raw;
  int lineNumber = 0;
  // A UTF-8 byte-order mark at the start (an editor saved the file as UTF-8) says how the
  // whole file is written: it is not part of the first tag, and every line is read as
  // UTF-8 even where the program's own code page is another (Windows).
  bool utf8 = false;
  while (reader.NextLineView(raw)) {
    for (qsizetype from = 0; from <= raw.size();) {
      qsizetype lf = raw.indexOf('\n', from);
      if (lf < 0) lf = raw.size();
      const QByteArrayView piece = raw.sliced(from, lf - from);
      from = lf + 1;
      ++lineNumber;
      if (lineNumber == 1) utf8 = reader.BeganWithByteOrderMark();  // the reader skipped it
      const QString line = utf8 ? QString::fromUtf8(piece) : FromFileText(piece);
      if (!ApplyLine(line, data)) {
        result.StoppedAtLine = lineNumber;
        return result;
      }
    }
  }
  // A read error ends the lines early: the load did not run to the end.
  result.Complete = file.error() == QFileDevice::NoError;
  return result;
}

SettingsWriteResult WriteSettingsFile(const QString& path, const Settings& data) {
  const QByteArray bytes = ToFileText(FormatSettings(data));
  QSaveFile file(path);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) return WriteFailure(file, errno);
  errno = 0;
  if (file.write(bytes) != bytes.size()) {
    const SettingsWriteResult failure = WriteFailure(file, errno);
    file.cancelWriting();
    return failure;
  }
  errno = 0;
  if (!file.commit()) return WriteFailure(file, errno);
  return {};
}

bool DatabaseBelongsTo(const QString& folder, const QString& databasePath) {
  if (folder.isEmpty()) return false;
  // Only a regular file can be the database; opening a FIFO would block the start.
  if (!QFileInfo(databasePath).isFile()) return false;
  QFile file(databasePath);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // The first line ends at CR or LF. It is read in blocks up to its end, and at most one
  // byte more than the longest line, so that a longer line (no database line is) is seen
  // without reading it whole.
  constexpr qint64 kBlock = 64 * 1024;
  QByteArray head;
  qsizetype end = -1;
  while (end < 0 && head.size() <= kMaxDbFirstLineBytes) {
    const qsizetype from = head.size();
    const QByteArray block = file.read(std::min<qint64>(kBlock, kMaxDbFirstLineBytes + 1 - from));
    if (block.isEmpty()) break;
    head += block;
    const char* last = head.constData() + head.size();
    if (const char* hit = FindLineBreak(head.constData() + from, last); hit != last)
      end = hit - head.constData();
  }
  if (end < 0) end = head.size();
  if (end > kMaxDbFirstLineBytes) return false;
  return FromFileText(QByteArrayView(head).first(end)).contains(folder, Qt::CaseSensitive);
}

}  // namespace norvik
