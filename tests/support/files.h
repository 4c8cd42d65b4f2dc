// Files for the tests, written and read whole: the one place for these helpers (TagLib's
// tests/utils.h keeps its file helpers the same way). Inline, so that every support library
// and test may use them whatever it links.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "common/codepage.h"

namespace norvik::testing {

// Writes bytes as the whole file at path (made, or emptied first); whether every byte went in.
inline bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The same as a statement of its own: the test fails when the file cannot be written whole.
inline void WriteWholeFile(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(WriteFileBytes(path, bytes)) << path.toStdString();
}

// Writes bytes to dir/name and returns the path, or an empty string when it could not.
inline QString WriteTestFile(const QString& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir + u'/' + name;
  return WriteFileBytes(path, bytes) ? path : QString();
}

// The whole file at path, or "<missing>" when it cannot be read.
inline QByteArray ReadWholeFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

// The whole file at path as the program's own file text (the ANSI code page on Windows,
// UTF-8 elsewhere), or "<missing>" when it cannot be read.
inline QString ReadFileText(const QString& path) { return FromFileText(ReadWholeFile(path)); }

}  // namespace norvik::testing
