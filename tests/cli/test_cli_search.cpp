// norvik-cli search, run as a user would: options, output format, missing database.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include "common/codepage.h"
#include "search/dbfixture.h"
#include "support/clirun.h"
#include "support/testpaths.h"

namespace norvik {
namespace {

using namespace Qt::StringLiterals;
using testing::CliRun;

// Runs the real norvik-cli with "search" on databases written by the tests and compares the
// printed rows byte for byte or by number. The fixture's small database mixes good rows with
// malformed lines; tests about line ends, long lines or bad bytes overwrite it with their own. The
// last test takes its expected output from the window's search instead of fixed text, running both
// over many combinations of keyword, mode, fields and comparison. Finding nothing is status 0 with
// empty output; status 2 is for bad arguments or a database that can't be used.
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
  // Works on a copy of the list and adds the database behind the test's own arguments.
  QStringList WithDb(QStringList args) const { return args << QStringLiteral("--db") << db_; }

  QTemporaryDir dir_;
  QString db_;
};

TEST_F(CliSearchTest, DefaultsArePartialTextComparisonFirstFourFields) {
  const CliRun r = Cli(WithDb({QStringLiteral("BLUE")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // "BLUE" is found in the title of the first row and in the comment of the second, whatever the
  // case. Rows are printed as stored, with the escaped TAB kept, but end in LF instead of CR LF.
  EXPECT_EQ(r.out, FileText(u"Blue Sky\tAlpha\tFirst\t\t"_s + P("/music/alpha/Blue Sky.mp3") +
                            u"\nRed\\\tRain\tBeta\tSecond\tblue note\t"_s +
                            P("/music/beta/red.mp3") + u"\n"_s));
}

TEST_F(CliSearchTest, ALfEndsALineAsCrLfDoes) {
  // The row whose comment held a LF is two malformed lines now; neither is printed.
  CliRun r = Cli(WithDb({QStringLiteral("lines")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(r.out.isEmpty());
  // A database saved by a tool that writes LF line ends (and a byte-order mark) is read.
  QFile f(db_);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("\xEF\xBB\xBFOne\ta\tb\tc\t/m/1.mp3\nTwo\ta\tb\tc\t/m/2.mp3\nThree\ta\tb\tc\t/m/3.mp3");
  // Closed explicitly, as f lives until the end of the test and its buffered bytes must be on disk
  // before the program reads them.
  f.close();
  // An empty keyword is part of any text, so each readable row is listed.
  r = Cli(WithDb({QStringLiteral("")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // The mark at the start is not taken as part of the first title, and the last row counts
  // although no line end follows it.
  EXPECT_EQ(r.out, QByteArray("One\ta\tb\tc\t/m/1.mp3\nTwo\ta\tb\tc\t/m/2.mp3\n"
                              "Three\ta\tb\tc\t/m/3.mp3\n"));
}

TEST_F(CliSearchTest, ALineOverFourMegabytesIsSkipped) {
  QFile f(db_);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("keep 1\ta\tb\tc\t/m/1.mp3\r\n");
  // The artist alone is 4 << 20 = 4194304 bytes, so the line as a whole is over four megabytes.
  f.write("drop\t" + QByteArray(4 << 20, 'k') + "\tb\tc\t/m/2.mp3\r\n");
  f.write("keep 3\ta\tb\tc\t/m/3.mp3\r\n");
  f.close();
  // All three lines contain a "k", so only its length can keep the middle one out. The third row
  // shows that reading goes on at the next line.
  const CliRun r = Cli(WithDb({QStringLiteral("k")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, QByteArray("keep 1\ta\tb\tc\t/m/1.mp3\nkeep 3\ta\tb\tc\t/m/3.mp3\n"));
}

TEST_F(CliSearchTest, AFolderOrAFifoIsRefusedWithWhatItIs) {
  CliRun r = Cli({QStringLiteral("x"), QStringLiteral("--db"), dir_.path()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains("is a directory")) << r.err.constData();
  // The folder exists, so the message must not claim that it is missing.
  EXPECT_FALSE(r.err.contains("not found"));
#ifdef Q_OS_WIN
  GTEST_SKIP() << "named pipes of this kind are POSIX";
#else
  const QString fifo = dir_.filePath(QStringLiteral("fifo"));
  // Nothing ever writes to this FIFO, so a program that opened it for reading would wait without
  // end. It has to be recognised by its type first.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  r = Cli({QStringLiteral("x"), QStringLiteral("--db"), fifo});  // would block if opened
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains("is a FIFO")) << r.err.constData();
  EXPECT_EQ(r.err.count('\n'), 1);
#endif
}

TEST_F(CliSearchTest, ModesFieldsAndExactComparison) {
  struct Case {
    QStringList args;
    // The number of rows printed, counted by their LFs.
    int rows;
  };
  // Full-width "ガッツ" equals the half-width title under text comparison only, hence 1 and then 0.
  // With --exact-compare "blue" misses "Blue Sky" but finds "blue note". An empty keyword is a
  // prefix of all three valid rows, but as an exact match on the comment it fits just the two rows
  // whose comment is empty.
  const Case cases[] = {
      {{QStringLiteral("ガッツ"), QStringLiteral("--mode"), QStringLiteral("exact")}, 1},
      {{QStringLiteral("ガッツ"), QStringLiteral("--mode"), QStringLiteral("exact"),
        QStringLiteral("--exact-compare")}, 0},
      {{QStringLiteral("blue"), QStringLiteral("--exact-compare")}, 1},
      {{QStringLiteral("blue"), QStringLiteral("--fields"), QStringLiteral("title")}, 1},
      {{P("/music/"), QStringLiteral("--fields=file")}, 3},
      {{QStringLiteral("sky.mp3"), QStringLiteral("--mode=suffix"), QStringLiteral("--fields"),
        QStringLiteral("title,file")}, 1},
      {{QStringLiteral(""), QStringLiteral("--mode"), QStringLiteral("prefix")}, 3},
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
  // Searching the artist alone proves the point: had the bad byte swallowed the TAB, "Artist"
  // would have moved into the title and the first row would not be found.
  const CliRun r = Cli(WithDb({QStringLiteral("artist"), QStringLiteral("--fields"),
                               QStringLiteral("artist")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out, FileText(u"Broken\uFFFD\tArtist\tAlbum\t\t"_s + P("/music/b.mp3") +
                            u"\nNext\tArtist\t\t\t"_s + P("/music/n.mp3") + u"\n"_s));
}

TEST_F(CliSearchTest, MissingDatabaseIsAOneLineErrorAndNeverBuilt) {
  // The folder is missing as well as the file, and neither a search nor its failure may create the
  // database.
  const QString missing = dir_.filePath(QStringLiteral("none/mp3db.txt"));
  const CliRun r = Cli({QStringLiteral("x"), QStringLiteral("--db"), missing});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_EQ(r.err.count('\n'), 1);
  EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(CliSearchTest, BadArgumentsExitWithTwo) {
  const QString db = db_;
  // The others, in turn: an unknown mode, an unknown field beside a valid one, a second keyword,
  // an unknown option, and --db without its value.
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
  // The keyword "--x" occurs in no row; a search without hits is a success.
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_TRUE(r.out.isEmpty());
}

// norvik-cli lists the rows the window's search lists, over the fixture databases, for
// keywords in every form folding makes equal, every mode, comparison and field choice: one
// process per database, mode and choice, every keyword from a keyword file.
TEST_F(CliSearchTest, SameRowsAsTheWindowsSearch) {
  const QString folding = dir_.filePath(QStringLiteral("folding.txt"));
  ASSERT_TRUE(testing::WriteDb(folding, {testing::FoldingDatabase()}));
  const QString escapes = dir_.filePath(QStringLiteral("escapes.txt"));
  ASSERT_TRUE(testing::WriteDb(escapes, {testing::EscapesDatabase()}));
  // A keyword file holds one keyword a line (UTF-8): a keyword with a line break in it is
  // searched on its own.
  const QString keywordFile = dir_.filePath(QStringLiteral("keywords.txt"));
  QStringList inFile;
  QStringList alone;
  for (const char* keyword : testing::kFoldingKeywords) {
    const QString k = QString::fromUtf8(keyword);
    (k.contains(u'\n') || k.contains(u'\r') ? alone : inFile) << k;
  }
  {
    QFile f(keywordFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inFile.join(u'\n').toUtf8() + '\n');
  }
  struct Choice {
    const char* option;
    std::array<bool, 5> fields;
  };
  const Choice choices[] = {{nullptr, {true, true, true, true, false}},
                            {"title,file", {true, false, false, false, true}}};
  const struct {
    const char* name;
    MatchMode mode;
  } modes[] = {{"exact", MatchMode::Exact}, {"prefix", MatchMode::Prefix}, {"suffix", MatchMode::Suffix},
               {"partial", MatchMode::Partial}};
  int withRows = 0;
  int processes = 0;
  for (const QString& db : {db_, folding, escapes}) {
    DbCache cache;  // the window reads the file once, as it does
    for (const auto& m : modes) {
      for (const Choice& choice : choices) {
        for (const bool exact : {false, true}) {
          if (exact && (m.mode == MatchMode::Prefix || m.mode == MatchMode::Suffix)) continue;
          SearchCriteria c;
          c.Match = m.mode;
          c.Fields = choice.fields;
          c.CompareFolded = !exact;
          QStringList args{QStringLiteral("--mode"), QString::fromLatin1(m.name),
                           QStringLiteral("--db"), db};
          if (choice.option != nullptr)
            args << QStringLiteral("--fields") << QString::fromLatin1(choice.option);
          if (exact) args << QStringLiteral("--exact-compare");
          // Each keyword's rows, then an empty line.
          QByteArray expected;
          for (const QString& k : inFile) {
            c.Keyword = k;
            const QByteArray rows = testing::WindowSearch(db, c, &cache);
            if (!rows.isEmpty()) ++withRows;
            expected += rows + '\n';
          }
          const CliRun r = Cli(QStringList(args) << QStringLiteral("--keywords") << keywordFile);
          ++processes;
          ASSERT_EQ(r.exitCode, 0) << r.err.constData();
          // Compared keyword by keyword, to name the one that differs.
          const QList<QByteArray> got = r.out.split('\n');
          const QList<QByteArray> want = expected.split('\n');
          ASSERT_EQ(r.out.count('\n'), expected.count('\n')) << m.name << " " << exact;
          if (r.out != expected) {
            qsizetype line = 0;
            for (const QString& k : inFile) {
              c.Keyword = k;
              const qsizetype n = testing::WindowSearch(db, c, &cache).count('\n') + 1;
              QByteArray a, b;
              for (qsizetype i = 0; i < n && line + i < got.size(); ++i) a += got[line + i] + '\n';
              for (qsizetype i = 0; i < n; ++i) b += want[line + i] + '\n';
              ASSERT_EQ(a, b) << k.toStdString() << " " << m.name << " " << exact;
              line += n;
            }
          }
          // (one mode is enough for them: they find nothing)
          const bool once = m.mode == MatchMode::Partial && choice.option == nullptr;
          for (const QString& k : once ? alone : QStringList()) {
            c.Keyword = k;
            const CliRun one = Cli(QStringList(args) << QStringLiteral("--") << k);
            ++processes;
            ASSERT_EQ(one.exitCode, 0) << one.err.constData();
            ASSERT_EQ(one.out, testing::WindowSearch(db, c, &cache)) << m.name << " " << exact;
          }
        }
      }
    }
  }
  EXPECT_GT(withRows, 150);
  EXPECT_LE(processes, 50);
}

TEST_F(CliSearchTest, AKeywordFileAndAKeywordAreNotTakenTogether) {
  const QString keywordFile = dir_.filePath(QStringLiteral("keywords.txt"));
  QFile f(keywordFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\xEF\xBB\xBF" "blue\r\nnothing here\r\n");
  f.close();
  CliRun r = Cli(WithDb({QStringLiteral("--keywords"), keywordFile}));
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // The mark and the CR are no part of a keyword.
  EXPECT_EQ(r.out, FileText(u"Blue Sky\tAlpha\tFirst\t\t"_s + P("/music/alpha/Blue Sky.mp3") +
                            u"\nRed\\\tRain\tBeta\tSecond\tblue note\t"_s +
                            P("/music/beta/red.mp3") + u"\n\n\n"_s));
  r = Cli(WithDb({QStringLiteral("blue"), QStringLiteral("--keywords"), keywordFile}));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.out.isEmpty());
  r = Cli(WithDb({QStringLiteral("--keywords"), dir_.filePath(QStringLiteral("none.txt"))}));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains("none.txt")) << r.err.constData();
}

// The database cut short while the search has its output pipe full: the rows printed are
// whole, the search says what happened and fails. The search reads at most a few parts
// ahead of what it has printed, so once the pipe is full the cut is ahead of it.
TEST_F(CliSearchTest, ADatabaseCutShortWhileSearchedGivesWholeRowsAndExitsOne) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "QProcess empties a Windows pipe in the background, so it never fills";
#else
  QByteArray db;
  qint64 cut = 0;
  for (int i = 0; i < 300000; ++i) {
    db += "love " + QByteArray::number(i) + "\tartist\talbum\t\t/music/" +
          QByteArray::number(i) + "/a rather long file name.mp3\r\n";
    if (cut == 0 && db.size() > (qint64(16) << 20)) cut = db.size() - 10;  // in a path
  }
  ASSERT_TRUE(testing::WriteDb(db_, {db}));
  const CliRun whole = Cli(WithDb({QStringLiteral("love")}));
  ASSERT_EQ(whole.exitCode, 0);
  ASSERT_EQ(whole.out.count('\n'), 300000);

  QProcess p;
  p.start(testing::CliPath(), WithDb({QStringLiteral("search"), QStringLiteral("love")}));
  ASSERT_TRUE(p.waitForStarted());
  // The first rows have come: the pipe (64 KB) is full well before the first part's
  // megabyte of rows is out, and the search stops a few parts ahead of the rows printed.
  ASSERT_TRUE(p.waitForReadyRead(30000));
  {
    QFile f(db_);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(cut));
  }
  QByteArray out;
  while (p.state() != QProcess::NotRunning) {
    p.waitForReadyRead(1000);
    out += p.readAllStandardOutput();
  }
  out += p.readAllStandardOutput();
  const QByteArray err = p.readAllStandardError();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(err.contains("shrank")) << err.constData();
  EXPECT_TRUE(out.endsWith('\n'));
  EXPECT_TRUE(whole.out.startsWith(out));  // whole rows, in order, no cut one
  EXPECT_GT(out.count('\n'), 1000);
#endif
}

}  // namespace
}  // namespace norvik
