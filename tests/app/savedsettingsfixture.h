// A settings file saved by the main window of an earlier build (tests/app/data), and the
// values it holds. It was written on Linux, in UTF-8; Place() puts the same text into a
// file in the program's code page (UTF-8 elsewhere, ANSI code page 932 on Windows), as a
// build of that platform writes it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "core/settings.h"
#include "common/codepage.h"

namespace norvik::testing {

inline QString SavedSettingsFixturePath() {
  return QStringLiteral(NORVIK_SOURCE_DIR "/tests/app/data/norvik-before-rename.ini");
}

// The fixture's bytes as this platform's build writes them; empty when it cannot be read.
inline QByteArray SavedSettingsFixtureBytes() {
  QFile file(SavedSettingsFixturePath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return ToFileText(QString::fromUtf8(file.readAll()));
}

// Writes the fixture to path in the program's code page.
inline bool PlaceSavedSettingsFixture(const QString& path) {
  const QByteArray bytes = SavedSettingsFixtureBytes();
  QFile file(path);
  return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The folder the fixture names in <SerchPath> (a POSIX path).
inline QString SavedSettingsFixtureFolder() {
  return QStringLiteral("/tmp/norvik-settings-fixture/音楽");
}

// Every value the fixture holds: each differs from its first-start default.
inline Settings SavedSettingsFixtureValues() {
  Settings s;
  s.PlayerPath = QStringLiteral("/opt/プレーヤー/bin/audacious");
  s.SearchFolder = SavedSettingsFixtureFolder();
  s.Recursive = 2;
  s.Width = 12000;
  s.Height = 6000;
  s.X = 1500;
  s.Y = 900;
  s.WindowState = 0;
  s.MatchModeButtons = {false, true, false, false};
  s.FieldBoxes = {0, 1, 2, 0, 1};
  s.FoldingBox = 0;
  s.KeywordHistory = {QStringLiteral("ビートルズ"), QStringLiteral("abc def"),
                      QStringLiteral("ｶﾗｵｹ 全角")};
  s.Csv.FileName = QStringLiteral("/tmp/書き出し/曲リスト.csv");
  s.Csv.Separator = 1;
  s.Csv.Quote = 1;
  s.Csv.ItemNames = {QStringLiteral("File"), QStringLiteral("Title"), QStringLiteral("Artist")};
  s.Csv.ItemChecks = {1, 0, 1};
  return s;
}

}  // namespace norvik::testing
