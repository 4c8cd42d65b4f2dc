// norvik-cli search, run as a user would: options, output format, missing database.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/clirun.h"
#include "support/testpaths.h"

namespace norvik {
namespace {

using testing::CliRun;

CliRun Cli(const QStringList& args) {
  return testing::RunCli(QStringList{QStringLiteral("search")} + args);
}

class CliSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = dir_.filePath(QStringLiteral("mp3db.txt"));
    QFile f(db_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Blue Sky\tAlpha\tFirst\t\t/music/alpha/Blue Sky.mp3\r\n"
            "Red\\\tRain\tBeta\tSecond\tblue note\t/music/beta/red.mp3\r\n"
            "broken line\r\n"
            "Lines\tDelta\t\tone\ntwo\t/music/delta/l.mp3\r\n"
            "\xef\xbd\xb6\xef\xbe\x9e\xef\xbd\xaf\xef\xbe\x82\tGamma\t\t\t/music/gamma/g.mp3\r\n");
  }
  QStringList WithDb(QStringList args) const { return args << QStringLiteral("--db") << db_; }

  QTemporaryDir dir_;
  QString db_;
};

TEST_F(CliSearchTest, DefaultsArePartialTextComparisonFirstFourFields) {
  const CliRun r = Cli(WithDb({QStringLiteral("BLUE")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, QByteArray("Blue Sky\tAlpha\tFirst\t\t/music/alpha/Blue Sky.mp3\n"
                              "Red\\\tRain\tBeta\tSecond\tblue note\t/music/beta/red.mp3\n"));
}

TEST_F(CliSearchTest, ALineBreakInAFieldDoesNotSplitTheOutputRow) {
  const CliRun r = Cli(WithDb({QStringLiteral("lines")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, QByteArray("Lines\tDelta\t\tone two\t/music/delta/l.mp3\n"));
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
      {{QStringLiteral("/music/"), QStringLiteral("--fields=file")}, 4},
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
