// A temporary folder laid out as the program meets it, for the tests of the window and of
// the application core: prog/, the program folder while the test runs, and music/, with
// tagged tracks written on demand (the three tracks most searches are tried on). Header
// only, like the rest of the shared fixtures.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/programfolder.h"
#include "support/files.h"
#include "support/tagbuilder.h"

namespace norvik::testing {

class MusicTree : public ::testing::Test {
 protected:
  // The folders, and the program folder set to prog/.
  MusicTree() {
    QDir(tmp_.path()).mkpath(QStringLiteral("prog"));
    QDir(tmp_.path()).mkpath(QStringLiteral("music"));
    SetProgramFolderForTesting(tmp_.filePath(QStringLiteral("prog")));
  }
  ~MusicTree() override { SetProgramFolderForTesting(QString()); }

  // Writes a track with an ID3v1 tag into folder (relative to the temporary folder).
  void WriteTrack(const QString& folder, const QString& name, const char* title,
                  const char* artist = "", const char* album = "") {
    ASSERT_TRUE(tmp_.isValid());
    Id3v1Fields tag;
    tag.title = title;
    tag.artist = artist;
    tag.album = album;
    ASSERT_FALSE(WriteTestFile(tmp_.filePath(folder), name,
                               QByteArray(512, '\x55') + Id3v1Trailer(tag))
                     .isEmpty());
  }
  // The three tracks: music/a.mp3 (firstTitle, "Alpha", "First"), music/sub/c.mp3 ("hello",
  // "Gamma", "Second") and music/sub/d.mp3 ("Zebra", "World Band", "Third").
  void WriteThreeTracks(const char* firstTitle = "Hello World") {
    ASSERT_TRUE(QDir(tmp_.path()).mkpath(QStringLiteral("music/sub")));
    WriteTrack(QStringLiteral("music"), QStringLiteral("a.mp3"), firstTitle, "Alpha", "First");
    WriteTrack(QStringLiteral("music/sub"), QStringLiteral("c.mp3"), "hello", "Gamma", "Second");
    WriteTrack(QStringLiteral("music/sub"), QStringLiteral("d.mp3"), "Zebra", "World Band", "Third");
  }
  // The music folder, or a folder below it, with the platform's separators.
  QString Music(const QString& sub = QString()) const {
    return QDir::toNativeSeparators(tmp_.filePath(QStringLiteral("music")) +
                                    (sub.isEmpty() ? QString() : QLatin1Char('/') + sub));
  }

  QTemporaryDir tmp_;
};

}  // namespace norvik::testing
