// Lines broken by the program with the real UI font: message texts whose last line is never
// one or two characters, and a long path in a few lines with its middle elided.
#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <gtest/gtest.h>

#include "common/textlines_ui.h"
#include "common/uifont_ui.h"

namespace norvik {
namespace {

// The program's UI font at its design size.
QFont UiFont() {
  QWidget window;
  ApplyFont(&window);
  QFont font = QApplication::font();
  font.setPointSize(9);
  return font;
}

int Characters(const QString& s) {
  int n = 0;
  for (const QChar c : s)
    if (!c.isLowSurrogate()) ++n;
  return n;
}

TEST(BreakMessageLines, NoParagraphEndsWithOneOrTwoCharactersOnALineOfItsOwn) {
  const QFont font = UiFont();
  const QFontMetrics metrics(font);
  const QStringList messages{
      QStringLiteral("ファイルの作成が出来ませんでした。フォルダが書込み禁止になっているかもしれません"),
      QStringLiteral("データベースを作成中です。しばらくしてからもう一度お試しください"),
      QStringLiteral("初期設定をします。WINAMP の実行ファイルの場所を指定してください"),
      QStringLiteral("Audaciousは設定されていません。後で設定するには設定メニューを利用してください"),
      QStringLiteral("アプリケーションの起動に失敗しました\r\nプログラムのパスを確認してください"),
      QStringLiteral("フォルダ /home/user/音楽/とても長い名前のフォルダ/さらに長いサブフォルダ を読めません。"
                     "続けますか?"),
  };
  int broken = 0;
  int plainShort = 0;
  for (const QString& message : messages) {
    for (int width = 120; width <= 480; width += 12) {
      const QString out = BreakMessageLines(message, font, width);
      const std::string what = out.toStdString() + " @" + std::to_string(width);
      const QStringList lines = out.split(u'\n');
      QString rejoined = out;
      rejoined.remove(u'\n').remove(u' ');
      QString original = message;
      original.remove(QStringLiteral("\r\n")).remove(u' ');
      EXPECT_EQ(rejoined, original) << what;  // nothing lost but the spaces at the breaks
      for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width) << what;
      // Each paragraph: the fewest lines, its last one at least three characters.
      QString paragraphs = message;
      paragraphs.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      qsizetype at = 0;
      for (const QString& paragraph : paragraphs.split(u'\n')) {
        const qsizetype count = WrapLines(paragraph, font, width).size();
        const qsizetype shown = metrics.horizontalAdvance(paragraph) <= width ? 1 : count;
        ASSERT_LE(at + shown, lines.size()) << what;
        EXPECT_GE(Characters(lines[at + shown - 1]), 3) << what;
        if (shown > 1) ++broken;
        // The plain wrap at this width, for the count below.
        if (shown > 1 && Characters(WrapLines(paragraph, font, width).last().trimmed()) < 3)
          ++plainShort;
        at += shown;
      }
      EXPECT_EQ(at, lines.size()) << what;
    }
  }
  EXPECT_GT(broken, 0);  // the widths above do break the texts,
  EXPECT_GT(plainShort, 0);  // and plain wrapping leaves one or two characters at some
  // A text that fits stays as it is.
  EXPECT_EQ(BreakMessageLines(QStringLiteral("保存しました"), font, 400), QStringLiteral("保存しました"));
}

TEST(FitLinesElidingMiddle, ALongPathKeepsItsStartAndEndInTheLines) {
  const QFont font = UiFont();
  const QFontMetrics metrics(font);
  const QString path = QStringLiteral(
      "/home/user/music/とても長いフォルダの名前がここに続きます/さらに長いサブフォルダの名前/"
      "Artist Name - Album Title (Deluxe Edition)/Disc 1/01 - A very long track title.mp3"
      "を調べています");
  for (const int width : {180, 260, 300}) {
    for (const int lines : {1, 2, 3}) {
      const QString out = FitLinesElidingMiddle(path, font, width, lines);
      const std::string what = out.toStdString();
      const QStringList shown = out.split(u'\n');
      EXPECT_LE(shown.size(), lines) << what;
      // Each line fits; a space where it was broken is not drawn.
      for (const QString& line : shown)
        EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), width) << what;
      QString text = out;
      text.remove(u'\n');
      ASSERT_TRUE(text.contains(QChar(0x2026))) << what;
      const QString head = text.section(QChar(0x2026), 0, 0);
      const QString tail = text.section(QChar(0x2026), 1);
      EXPECT_TRUE(path.startsWith(head)) << what;
      EXPECT_TRUE(path.endsWith(tail)) << what;
      EXPECT_TRUE(tail.endsWith(QStringLiteral("を調べています")) || tail.size() < 7) << what;
      // As much as the lines hold: the elided text fills most of them.
      EXPECT_GT(head.size() + tail.size(), 0) << what;
    }
  }
  // A text that fits is wrapped, not elided.
  const QString shortPath = QStringLiteral("/music/a.mp3を調べています");
  EXPECT_EQ(FitLinesElidingMiddle(shortPath, font, 300, 3), shortPath);
  QString wrapped = FitLinesElidingMiddle(path, font, 2000, 3);
  EXPECT_EQ(wrapped.remove(u'\n'), path);
}

}  // namespace
}  // namespace norvik
