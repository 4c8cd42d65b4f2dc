// Text broken into lines by the program itself, where a widget's own wrapping would break
// badly: message texts (a Japanese line never left with its last one or two characters) and
// the progress window's path (at most a few lines, the middle of a long path elided). Uses
// the font's real metrics; needs a QGuiApplication.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace norvik {

// The lines of one paragraph laid out at width pixels in font, broken where Unicode allows a
// line break (between Japanese letters, at spaces), a run without such a place anywhere.
// Each line keeps its text as it stands (spaces at a break included).
QStringList WrapLines(const QString& paragraph, const QFont& font, int width);

// A message text with its line breaks: each paragraph (CR LF, CR or LF) that is wider than
// maxWidth is broken into the fewest lines that width allows, made as even as they can be,
// so the last line is never left with one or two characters while a line above it is full.
// Spaces at the breaks are dropped; a paragraph that fits stays one line.
QString BreakMessageLines(const QString& text, const QFont& font, int maxWidth);

// text in at most maxLines lines of width pixels (wrapped like WrapLines, joined by LF).
// Text that needs more lines keeps its beginning and its end, its middle replaced by "…",
// as much of both as the lines hold.
QString FitLinesElidingMiddle(const QString& text, const QFont& font, int width, int maxLines);

}  // namespace norvik
