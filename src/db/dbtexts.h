// Texts of the database build: the progress window's captions and labels, the build's
// boxes, the menu commands' titles and questions, and the walk's error box. The texts of a
// name the system cannot keep, which differ by platform, are in folderlister_posix.cpp and
// folderlister_win32.cpp (UnusableNameHint).
#pragma once

#include <QString>

namespace norvik::dbtexts {

// The progress window: the caption of each phase, and what follows a path in the label
// (a folder's in the walk, a file's in the tag phase).
inline QString WalkCaption() { return QStringLiteral("フォルダの情報を取得中"); }
inline QString TagCaption() { return QStringLiteral("ID3タグ情報を取得中"); }
inline QString WalkLabelSuffix() { return QStringLiteral(" の中を検索中..."); }
inline QString TagLabelSuffix() { return QStringLiteral("を調べています"); }

// The menu commands: "データベース作成", and the one that reads every file again
// (BuildSettings::Full), for a database whose files changed in a way their times do not show.
inline QString BuildCommandTitle() { return QStringLiteral("データベース作成"); }
inline QString BuildCommandQuestion() {
  return QStringLiteral("データベースを作成更新します。よろしいですか?");
}
inline QString RebuildCommandTitle() {
  return QStringLiteral("データベース再作成(全ファイル読み直し)");
}
inline QString RebuildCommandQuestion() {
  return QStringLiteral(
      "すべてのファイルのタグを読み直してデータベースを作成します。よろしいですか?");
}

// The box when mp3db.txt cannot be opened for output.
inline QString OpenFailedMessage() {
  return QStringLiteral(
      "データーベースファイルをオープンできません。フォルダが書込み禁止になっていないか確認して"
      "ください");
}
// The box when another build writes the same database.
inline QString BuildLockedMessage() {
  return QStringLiteral("データベースを作成中です。しばらくしてからもう一度お試しください");
}
// The box when an update cannot read back a line of the old database that it checked
// moments before (a failing disk): nothing is replaced; a full rebuild reads every file.
inline QString OldDatabaseUnreadableMessage() {
  return QStringLiteral("前回のデータベースを読み込めませんでした。") + RebuildCommandTitle() +
         QStringLiteral("で作り直してください");
}

// The pieces of the box after a build that had to leave files out (SkippedNamesMessage):
// "次の N 件は…:", a path a line, "ほか N 件".
inline QString SkippedCountStart() { return QStringLiteral("次の "); }
inline QString SkippedNamesHeading() {
  return QStringLiteral(" 件は名前を扱えないため、データベースに入っていません:");
}
inline QString SkippedUnreadableHeading() {
  return QStringLiteral(" 件は開けないか読み込めなかったため、データベースに入っていません:");
}
inline QString SkippedMoreStart() { return QStringLiteral("ほか "); }
inline QString SkippedMoreEnd() { return QStringLiteral(" 件"); }
inline QString LineBreakNameHint() {
  return QStringLiteral("改行やタブを含む名前は、名前を変えると読み込めます。");
}

// The walk's error box, its title and its text's pieces: "<title>にてエラーが発生しました",
// the error, "検索Path= <folder>", "FileName= <name>", and the question.
inline QString WalkErrorTitle() { return QStringLiteral("Err_GetFileList"); }
inline QString WalkErrorHeadingEnd() { return QStringLiteral("にてエラーが発生しました"); }
inline QString WalkErrorFolderLabel() { return QStringLiteral("検索Path= "); }
inline QString WalkErrorNameLabel() { return QStringLiteral("FileName= "); }
inline QString WalkErrorQuestion() { return QStringLiteral("このままプログラムを実行してみますか？"); }

}  // namespace norvik::dbtexts
