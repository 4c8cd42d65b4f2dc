// The one option parser every norvik-cli command uses, run as a user would: "--name VALUE"
// and "--name=VALUE" alike, "--" ends the options, the same refusals with the same usage for
// every command.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/clirun.h"
#include "support/tagbuilder.h"

namespace norvik {
namespace {

using testing::CliRun;
using testing::RunCli;

class CliOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // A folder whose name looks like an option, with one track in it.
    music_ = dir_.filePath(QStringLiteral("--music"));
    ASSERT_TRUE(QDir().mkpath(music_));
    QFile f(music_ + QStringLiteral("/one.mp3"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    testing::Id3v1Fields tag;
    tag.title = "Rain";
    f.write(QByteArray(128, '\xFF') + testing::Id3v1Trailer(tag));
  }
  QString Db(const char* name) const { return dir_.filePath(QLatin1String(name)); }

  QTemporaryDir dir_;
  QString music_;
};

TEST_F(CliOptionsTest, EveryCommandTakesAValueBothWaysAndTwoDashesEndTheOptions) {
  // build, as search and export always did: --db=FILE, and a folder after "--".
  for (const QStringList& args :
       {QStringList{QStringLiteral("build"), QStringLiteral("--db=") + Db("a.txt"), QStringLiteral("--"), music_},
        QStringList{QStringLiteral("build"), QStringLiteral("--db"), Db("b.txt"), QStringLiteral("--no-subfolders"),
                    QStringLiteral("--"), music_}}) {
    const CliRun r = RunCli(args, dir_.path());
    ASSERT_EQ(r.exitCode, 0) << args.join(u' ').toStdString() << r.err.constData();
  }
  for (const char* db : {"a.txt", "b.txt"}) {
    const CliRun r = RunCli({QStringLiteral("search"), QStringLiteral("--fields=title"), QStringLiteral("--mode"),
                             QStringLiteral("exact"), QStringLiteral("--db=") + Db(db), QStringLiteral("rain")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith("Rain\t")) << db << r.out.constData();
    EXPECT_EQ(r.out.count('\n'), 1) << db;
  }
  const CliRun r = RunCli({QStringLiteral("export"), QStringLiteral("--db=") + Db("a.txt"),
                           QStringLiteral("--fields=title"), QStringLiteral("--no-header"), QStringLiteral("--"),
                           dir_.filePath(QStringLiteral("--out.csv"))});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  QFile csv(dir_.filePath(QStringLiteral("--out.csv")));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  EXPECT_TRUE(csv.readAll().contains("Rain"));
}

TEST_F(CliOptionsTest, EveryCommandRefusesTheSameWayWithItsUsage) {
  const struct {
    QStringList args;
    const char* said;
  } cases[] = {
      {{QStringLiteral("build"), QStringLiteral("--no-subfolders=yes"), music_}, "--no-subfolders takes no value"},
      {{QStringLiteral("build"), QStringLiteral("--db=")}, "--db needs FILE"},
      {{QStringLiteral("build"), music_, QStringLiteral("--db")}, "--db needs FILE"},
      {{QStringLiteral("build"), music_, QStringLiteral("--colour")}, "unknown option '--colour'"},
      {{QStringLiteral("build")}, "no folder given"},
      {{QStringLiteral("build"), music_, music_}, "more than one folder given"},
      {{QStringLiteral("search"), QStringLiteral("--exact-compare=1"), QStringLiteral("x")}, "--exact-compare takes no value"},
      {{QStringLiteral("search"), QStringLiteral("x"), QStringLiteral("--mode=fuzzy")}, "unknown mode 'fuzzy'"},
      {{QStringLiteral("export"), QStringLiteral("--comma=;"), QStringLiteral("x.csv")}, "--comma takes no value"},
      {{QStringLiteral("scan"), QStringLiteral("--db"), QStringLiteral("x")}, "unknown option '--db'"},
      {{QStringLiteral("send"), QStringLiteral("--add")}, "no FILE or - given"},
      {{QStringLiteral("send"), QStringLiteral("--player")}, "--player needs PATH"},
      {{QStringLiteral("player"), QStringLiteral("play"), QStringLiteral("stop")}, "more than one player command given"},
      {{QStringLiteral("player"), QStringLiteral("--player=x")}, "no player command given"},
      {{QStringLiteral("player"), QStringLiteral("rewind"), QStringLiteral("--player=x")}, "unknown command 'rewind'"},
      {{QStringLiteral("karaoke"), QStringLiteral("now")}, "unexpected argument 'now'"},
  };
  for (const auto& c : cases) {
    const QString command = c.args.first();
    const CliRun r = RunCli(c.args, dir_.path());
    const CliRun help = RunCli({command, QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 2) << c.args.join(u' ').toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << c.args.join(u' ').toStdString();
    EXPECT_EQ(r.err, "norvik-cli " + command.toUtf8() + ": " + c.said + "\n" + help.out)
        << c.args.join(u' ').toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("mp3db.txt"))));
}

TEST_F(CliOptionsTest, TheUsageListsEveryOptionTheParserTakes) {
  const struct {
    const char* command;
    QStringList options;
  } cases[] = {
      {"build", {QStringLiteral("[--no-subfolders]"), QStringLiteral("[--db FILE]")}},
      {"search", {QStringLiteral("[--mode exact|prefix|suffix|partial]"), QStringLiteral("[--exact-compare]"),
                  QStringLiteral("[--fields title,artist,album,comment,file]"), QStringLiteral("[--db FILE]")}},
      {"export", {QStringLiteral("[--comma]"), QStringLiteral("[--no-quote]"), QStringLiteral("[--no-header]"),
                  QStringLiteral("[--force]"), QStringLiteral("[--db FILE]")}},
      {"send", {QStringLiteral("[--add]"), QStringLiteral("[--player PATH]")}},
      {"player", {QStringLiteral("play|stop|pause|prev|next|clear"), QStringLiteral("[--player PATH]")}},
      {"karaoke", {QStringLiteral("[--player PATH]")}},
  };
  const QString all = QString::fromUtf8(RunCli({QStringLiteral("--help")}).out);
  for (const auto& c : cases) {
    const QString usage = QString::fromUtf8(RunCli({QLatin1String(c.command), QStringLiteral("--help")}).out);
    for (const QString& option : c.options) {
      EXPECT_TRUE(usage.contains(option)) << c.command << " " << option.toStdString() << "\n" << usage.toStdString();
      EXPECT_TRUE(all.contains(option)) << c.command << " " << option.toStdString();
    }
  }
}

}  // namespace
}  // namespace norvik
