// Texts of the CSV export: the dialog's caption and the questions and messages of an export.
#pragma once

#include <QString>

namespace norvik::csvtexts {

inline QString DialogCaption() { return QStringLiteral("CSV保存設定"); }

// The save-file dialog of 参照....: Qt's filter form of "CSVファイル (*.csv)|*.csv|
// テキストファイル (*.txt)|*.txt|すべてのファイル (*.*)|*.*", CSV first.
inline QString SaveFilter() {
  return QStringLiteral(
      "CSVファイル (*.csv);;テキストファイル (*.txt);;すべてのファイル (*.*)");
}
inline QString DefaultSuffix() { return QStringLiteral("csv"); }
inline QString PresetFileName() { return QStringLiteral("norvik_mp3.csv"); }

inline QString OverwriteTitle() { return QStringLiteral("上書き確認"); }
inline QString OverwriteQuestion() {
  return QStringLiteral("ファイルが存在します。上書きしますか？");
}
inline QString CreationFailedMessage() {
  return QStringLiteral(
      "ファイルの作成が出来ませんでした。フォルダが書込み禁止になっているかもしれません");
}
inline QString NoFieldMessage() { return QStringLiteral("出力する項目が選択されていません"); }

}  // namespace norvik::csvtexts
