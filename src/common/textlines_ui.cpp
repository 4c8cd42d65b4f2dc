// Line breaking with the font's metrics.
#include "common/textlines_ui.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

namespace norvik {
namespace {

// Lines shorter than this at the end of a paragraph are what the even breaking avoids.
constexpr int kShortestLastLine = 3;

int CharacterCount(QStringView line) {
  int count = 0;
  for (qsizetype i = 0; i < line.size(); ++i)
    if (!line.at(i).isLowSurrogate()) ++count;
  return count;
}

QString TrimmedEnd(const QString& line) {
  qsizetype end = line.size();
  while (end > 0 && line.at(end - 1).isSpace()) --end;
  return line.left(end);
}

// Splits at every CR LF, CR or LF.
QStringList Paragraphs(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text.split(u'\n');
}

// Keeps a surrogate pair whole at a cut after count code units.
qsizetype CutBefore(const QString& text, qsizetype count) {
  if (count > 0 && count < text.size() && text.at(count).isLowSurrogate()) --count;
  return count;
}

}  // namespace

QStringList WrapLines(const QString& paragraph, const QFont& font, int width) {
  QStringList lines;
  if (paragraph.isEmpty()) return {QString()};
  QTextLayout layout(paragraph, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(qMax(width, 1));
    lines.append(paragraph.mid(line.textStart(), line.textLength()));
  }
  layout.endLayout();
  return lines;
}

QString BreakMessageLines(const QString& text, const QFont& font, int maxWidth) {
  const QFontMetrics metrics(font);
  QStringList out;
  for (const QString& paragraph : Paragraphs(text)) {
    if (metrics.horizontalAdvance(paragraph) <= maxWidth) {
      out.append(paragraph);
      continue;
    }
    QStringList lines = WrapLines(paragraph, font, maxWidth);
    const qsizetype count = lines.size();
    if (count > 1) {
      // The narrowest width that keeps the same number of lines evens them out.
      int low = metrics.horizontalAdvance(paragraph) / int(count);
      int high = maxWidth;
      while (low < high) {
        const int mid = low + (high - low) / 2;
        if (WrapLines(paragraph, font, mid).size() <= count) {
          high = mid;
        } else {
          low = mid + 1;
        }
      }
      QStringList even = WrapLines(paragraph, font, high);
      if (even.size() == count) lines = even;
      // Where even lines still end short (a long unbreakable run above), take the width
      // whose last line is the longest.
      if (CharacterCount(TrimmedEnd(lines.last())) < kShortestLastLine) {
        for (int w = high; w <= maxWidth; w += qMax(1, metrics.averageCharWidth())) {
          const QStringList tried = WrapLines(paragraph, font, w);
          if (tried.size() == count &&
              CharacterCount(TrimmedEnd(tried.last())) >= kShortestLastLine) {
            lines = tried;
            break;
          }
        }
      }
    }
    for (const QString& line : lines) out.append(TrimmedEnd(line));
  }
  return out.join(u'\n');
}

QString FitLinesElidingMiddle(const QString& text, const QFont& font, int width, int maxLines) {
  const auto fits = [&](const QString& t) { return WrapLines(t, font, width).size() <= maxLines; };
  const auto joined = [&](const QString& t) { return WrapLines(t, font, width).join(u'\n'); };
  if (maxLines < 1) return QString();
  if (fits(text)) return joined(text);
  const QString ellipsis(QChar(0x2026));
  // The most characters of the text, half from its start and half from its end, that fit.
  const auto elided = [&](qsizetype kept) -> QString {
    const qsizetype head = CutBefore(text, kept / 2);
    const qsizetype tailStart = CutBefore(text, text.size() - (kept - kept / 2));
    return text.left(head) + ellipsis + text.mid(tailStart);
  };
  qsizetype low = 0;
  qsizetype high = text.size() - 1;
  while (low < high) {
    const qsizetype mid = low + (high - low + 1) / 2;
    if (fits(elided(mid))) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return joined(elided(low));
}

}  // namespace norvik
