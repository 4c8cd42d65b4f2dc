// norvik-cli search, run as a user would: options, output format, missing database.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "common/codepage.h"
#include "support/clirun.h"
#include "support/testpaths.h"

namespace norvik {
namespace {

using namespace Qt::StringLiterals;
using testing::CliRun;

CliRun Cli(const QStringList& args) {
  return testing::RunCli(QStringList{QStringLiteral("search")} + args);
}

// A "/" path with the platform's separator, as the folder walk stores it.
QString P(const char* path) { return QDir::toNativeSeparators(QString::fromUtf8(path)); }

// The database and norvik-cli's output are in the file code page: the ANSI code page on
// Windows, UTF-8 elsewhere.
QByteArray FileText(const QString& text) { return ToFileText(text); }

class CliSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = dir_.filePath(QStringLiteral("mp3db.txt"));
    QFile f(db_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(FileText(u"Blue Sky\tAlpha\tFirst\t\t"_s + P("/music/alpha/Blue Sky.mp3") + u"\r\n"_s +
                     u"Red\\\tRain\tBeta\tSecond\tblue note\t"_s + P("/music/beta/red.mp3") +
                     u"\r\nbroken line\r\n"_s +
                     u"Lines\tDelta\t\tone\ntwo\t"_s + P("/music/delta/l.mp3") + u"\r\n"_s +
                     u"ｶﾞｯﾂ\tGamma\t\t\t"_s + P("/music/gamma/g.mp3") + u"\r\n"_s));
  }
  QStringList WithDb(QStringList args) const { return args << QStringLiteral("--db") << db_; }

  QTemporaryDir dir_;
  QString db_;
};

TEST_F(CliSearchTest, DefaultsArePartialTextComparisonFirstFourFields) {
  const CliRun r = Cli(WithDb({QStringLiteral("BLUE")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, FileText(u"Blue Sky\tAlpha\tFirst\t\t"_s + P("/music/alpha/Blue Sky.mp3") +
                            u"\nRed\\\tRain\tBeta\tSecond\tblue note\t"_s +
                            P("/music/beta/red.mp3") + u"\n"_s));
}

TEST_F(CliSearchTest, ALineBreakInAFieldDoesNotSplitTheOutputRow) {
  const CliRun r = Cli(WithDb({QStringLiteral("lines")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, FileText(u"Lines\tDelta\t\tone two\t"_s + P("/music/delta/l.mp3") + u"\n"_s));
}

TEST_F(CliSearchTest, ModesFieldsAndExactComparison) {
  struct Case {
    QStringList args;
    int rows;
  };
  const Case cases[] = {
      {{QStringLiteral("ガッツ"), QStringLiteral("--mode"), QStringLiteral("exact")}, 1},
      {{QStringLiteral("ガッツ"), QStringLiteral("--mode"), QStringLiteral("exact"),
        QStringLiteral("--exact-compare")}, 0},
      {{QStringLiteral("blue"), QStringLiteral("--exact-compare")}, 1},
      {{QStringLiteral("blue"), QStringLiteral("--fields"), QStringLiteral("title")}, 1},
      {{P("/music/"), QStringLiteral("--fields=file")}, 4},
      {{QStringLiteral("sky.mp3"), QStringLiteral("--mode=suffix"), QStringLiteral("--fields"),
        QStringLiteral("title,file")}, 1},
      {{QStringLiteral(""), QStringLiteral("--mode"), QStringLiteral("prefix")}, 4},
      {{QStringLiteral(""), QStringLiteral("--mode"), QStringLiteral("exact"),
        QStringLiteral("--fields"), QStringLiteral("comment")}, 2},
  };
  for (const Case& c : cases) {
    const CliRun r = Cli(WithDb(c.args));
    ASSERT_EQ(r.exitCode, 0) << c.args.join(u' ').toStdString() << r.err.constData();
    EXPECT_EQ(r.out.count('\n'), c.rows) << c.args.join(u' ').toStdString();
  }
}

TEST_F(CliSearchTest, AnUndecodableByteLosesNoFieldOfItsRow) {
  // 0x82 is a lead byte of CP932 and a stray continuation byte of UTF-8: either way it is
  // one bad character, and the TAB behind it still ends the title.
  QFile f(db_);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("Broken\x82\tArtist\tAlbum\t\t" + FileText(P("/music/b.mp3")) + "\r\n" +
          FileText(u"Next\tArtist\t\t\t"_s + P("/music/n.mp3") + u"\r\n"_s));
  f.close();
  const CliRun r = Cli(WithDb({QStringLiteral("artist"), QStringLiteral("--fields"),
                               QStringLiteral("artist")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, FileText(u"Broken\uFFFD\tArtist\tAlbum\t\t"_s + P("/music/b.mp3") +
                            u"\nNext\tArtist\t\t\t"_s + P("/music/n.mp3") + u"\n"_s));
}

TEST_F(CliSearchTest, MissingDatabaseIsAOneLineErrorAndNeverBuilt) {
  const QString missing = dir_.filePath(QStringLiteral("none/mp3db.txt"));
  const CliRun r = Cli({QStringLiteral("x"), QStringLiteral("--db"), missing});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_EQ(r.err.count('\n'), 1);
  EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(CliSearchTest, BadArgumentsExitWithTwo) {
  const QString db = db_;
  const QStringList cases[] = {
      {QStringLiteral("--db"), db},  // no keyword
      {QStringLiteral("a"), QStringLiteral("--mode"), QStringLiteral("fuzzy"), QStringLiteral("--db"), db},
      {QStringLiteral("a"), QStringLiteral("--fields"), QStringLiteral("title,year"), QStringLiteral("--db"), db},
      {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("--db"), db},
      {QStringLiteral("a"), QStringLiteral("--colour"), QStringLiteral("--db"), db},
      {QStringLiteral("a"), QStringLiteral("--db")},
  };
  for (const QStringList& args : cases) {
    const CliRun r = Cli(args);
    EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_FALSE(r.err.isEmpty());
  }
  // After "--" a keyword may look like an option.
  const CliRun r = Cli({QStringLiteral("--db"), db, QStringLiteral("--"), QStringLiteral("--x")});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(r.out.isEmpty());
}

}  // namespace
}  // namespace norvik
