// The settings file: defaults, the exact bytes written, round trips, the load rules
// (numbered tags, conversions, a bad value stopping the load), write failures, and the test
// whether the database belongs to a folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include "core/settings.h"
#include "common/codepage.h"
#include "common/pathstyle.h"
#include "common/programfolder.h"
#include "app/savedsettingsfixture.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace norvik {
namespace {

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString Path(const QString& name = QStringLiteral("norvik.ini")) const {
    return dir_.filePath(name);
  }

  void WriteRaw(const QByteArray& bytes) const {
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }

  QByteArray ReadRaw() const {
    QFile f(Path());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }

  // Loads text (the program's code page) into fresh defaults.
  SettingsLoadResult Load(const QString& text, Settings& data) const {
    WriteRaw(ToFileText(text));
    return ReadSettingsFile(Path(), data);
  }

  QTemporaryDir dir_;
};

Settings EverythingChanged() {
  Settings s;
  s.PlayerPath = QStringLiteral("/usr/bin/audacious");
  s.SearchFolder = QStringLiteral("/音楽/J-POP");
  s.Recursive = 0;
  s.Width = 12000;
  s.Height = 8000;
  s.X = -120;
  s.Y = 345;
  s.WindowState = 2;
  s.MatchModeButtons = {false, true, false, false};
  s.FieldBoxes = {0, 1, 0, 2, 1};
  s.FoldingBox = 0;
  for (int i = 0; i < 50; ++i) s.KeywordHistory << QStringLiteral("キーワード%1").arg(i);
  s.Csv.FileName = QStringLiteral("/home/u/書き出し.csv");
  s.Csv.Separator = 1;
  s.Csv.Quote = 1;
  s.Csv.ItemNames = {QStringLiteral("ファイル名"), QStringLiteral("タイトル"),
                     QStringLiteral("アーティスト"), QStringLiteral("アルバム"),
                     QStringLiteral("コメント"), QStringLiteral("パス")};
  s.Csv.ItemChecks = {1, 1, 0, 1, 0, 1};
  return s;
}

TEST_F(SettingsFile, FirstStartKeepsTheDefaults) {
  Settings data;
  data.Csv.ItemNames = {QStringLiteral("a"), QStringLiteral("b")};
  data.Csv.ItemChecks = {1, 1};
  const SettingsLoadResult r = ReadSettingsFile(Path(QStringLiteral("missing.ini")), data);
  EXPECT_FALSE(r.Opened);
  EXPECT_FALSE(r.Complete);
  // The item lists are reset before the file is opened.
  EXPECT_EQ(data, Settings());
  EXPECT_TRUE(data.PlayerPath.isEmpty());
  EXPECT_TRUE(data.KeywordHistory.isEmpty());
  // Partial match.
  EXPECT_EQ(data.MatchModeButtons, (std::array<bool, 4>{false, false, false, true}));
  EXPECT_EQ(data.FieldBoxes, (std::array<int, 5>{1, 1, 1, 1, 0}));
  EXPECT_EQ(data.Recursive, 1);
  EXPECT_EQ(data.FoldingBox, 1);
  EXPECT_EQ(data.Csv.ItemNames, QStringList{QString()});
  EXPECT_EQ(data.Csv.ItemChecks, QList<int>{0});
}

TEST_F(SettingsFile, WrittenBytesAreExact) {
  Settings s;
  s.PlayerPath = QStringLiteral("C:\\Program Files\\Winamp\\winamp.exe");
  s.SearchFolder = QStringLiteral("D:\\mp3");
  s.Width = 10920;
  s.Height = 5220;
  s.X = 15;
  s.Y = 30;
  s.KeywordHistory = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  ASSERT_TRUE(WriteSettingsFile(Path(), s).Ok);
  EXPECT_EQ(ReadRaw(), QByteArray("<Application>C:\\Program Files\\Winamp\\winamp.exe\r\n"
                                  "<SerchPath>D:\\mp3\r\n"
                                  "<Recursive>1\r\n"
                                  "<Width>10920\r\n"
                                  "<Height>5220\r\n"
                                  "<X>15\r\n"
                                  "<Y>30\r\n"
                                  "<WState>0\r\n"
                                  "<OpValue1>False\r\n"
                                  "<OpValue2>False\r\n"
                                  "<OpValue3>False\r\n"
                                  "<OpValue4>True\r\n"
                                  "<CkValue1>1\r\n"
                                  "<CkValue2>1\r\n"
                                  "<CkValue3>1\r\n"
                                  "<CkValue4>1\r\n"
                                  "<CkValue5>0\r\n"
                                  "<CkValue6>1\r\n"
                                  "<KeyWd>A\tB\tC\t\r\n"));

  // With a CSV file name the five CSV keys follow, items and flags in pairs.
  s.KeywordHistory.clear();
  s.Csv.FileName = QStringLiteral("out.csv");
  s.Csv.Separator = 1;
  s.Csv.Quote = 1;
  s.Csv.ItemNames = {QStringLiteral("x"), QStringLiteral("y")};
  s.Csv.ItemChecks = {1, 0};
  ASSERT_TRUE(WriteSettingsFile(Path(), s).Ok);
  EXPECT_TRUE(ReadRaw().endsWith("<CkValue6>1\r\n"
                                 "<KeyWd>\r\n"
                                 "<CSV_fname>out.csv\r\n"
                                 "<CSV_sep>1\r\n"
                                 "<CSV_dq>1\r\n"
                                 "<CSV_item1>x\r\n"
                                 "<CSV_check1>1\r\n"
                                 "<CSV_item2>y\r\n"
                                 "<CSV_check2>0\r\n"))
      << ReadRaw().toStdString();
}

TEST_F(SettingsFile, CsvKeysOnlyWithAFileName) {
  Settings s;
  s.Csv.Separator = 1;
  s.Csv.ItemNames = {QStringLiteral("x")};
  s.Csv.ItemChecks = {1};
  ASSERT_TRUE(WriteSettingsFile(Path(), s).Ok);
  EXPECT_FALSE(ReadRaw().contains("<CSV_"));
  EXPECT_TRUE(ReadRaw().endsWith("<KeyWd>\r\n"));
}

TEST_F(SettingsFile, EveryKeyRoundTrips) {
  const Settings saved = EverythingChanged();
  ASSERT_TRUE(WriteSettingsFile(Path(), saved).Ok);
  Settings loaded;
  const SettingsLoadResult r = ReadSettingsFile(Path(), loaded);
  EXPECT_TRUE(r.Opened);
  EXPECT_TRUE(r.Complete);
  EXPECT_EQ(loaded, saved);
  EXPECT_EQ(loaded.KeywordHistory.size(), 50);
  EXPECT_EQ(loaded.Csv.ItemNames.size(), 6);
  EXPECT_EQ(loaded.Csv.ItemChecks.size(), 6);
}

TEST_F(SettingsFile, HistoryEntries) {
  Settings saved;
  saved.PlayerPath = QStringLiteral("a>b");
  saved.KeywordHistory = {QStringLiteral(">"), QStringLiteral("<KeyWd>x>y"), QString(),
                          QStringLiteral("tab\there"), QStringLiteral("line\r\nbreak"),
                          QStringLiteral("lf\nonly")};
  ASSERT_TRUE(WriteSettingsFile(Path(), saved).Ok);
  Settings loaded;
  ASSERT_TRUE(ReadSettingsFile(Path(), loaded).Complete);
  EXPECT_EQ(loaded.PlayerPath, QStringLiteral("a>b"));
  // ">" survives; TAB and line breaks cannot be stored inside an entry and become spaces,
  // so the entries around them are not lost or split.
  EXPECT_EQ(loaded.KeywordHistory,
            (QStringList{QStringLiteral(">"), QStringLiteral("<KeyWd>x>y"), QString(),
                         QStringLiteral("tab here"), QStringLiteral("line break"),
                         QStringLiteral("lf only")}));
  EXPECT_EQ(loaded.Csv, CsvSettings());
}

TEST_F(SettingsFile, KeyWdPiecesAndRepeatedLines) {
  Settings data;
  ASSERT_TRUE(Load(QStringLiteral("<KeyWd>A\tB\t\tC\r\n<KeyWd>\r\n<KeyWd>D\t\r\n"), data).Complete);
  // The piece after the last TAB is not an entry; a second line appends.
  EXPECT_EQ(data.KeywordHistory,
            (QStringList{QStringLiteral("A"), QStringLiteral("B"), QString(), QStringLiteral("D")}));
}

TEST_F(SettingsFile, ConvertedValues) {
  struct Case { const char* line; int Settings::*field; int expected; };
  const Case cases[] = {
      {"<Width>12.5", &Settings::Width, 13},   // a fractional part is rounded
      {"<Width>12.4", &Settings::Width, 12},
      {"<X>-7.5", &Settings::X, -8},
      {"<Y> 42 ", &Settings::Y, 42},
      {"<Height>2147483647", &Settings::Height, 2147483647},
      {"<WState>2", &Settings::WindowState, 2},
      {"<Recursive>2", &Settings::Recursive, 2},  // a greyed box
      {"<CkValue6>0", &Settings::FoldingBox, 0},
  };
  for (const Case& c : cases) {
    Settings data;
    const SettingsLoadResult r = Load(QString::fromUtf8(c.line), data);
    EXPECT_TRUE(r.Complete) << c.line;
    EXPECT_EQ(data.*c.field, c.expected) << c.line;
  }
}

TEST_F(SettingsFile, OptionButtonsStayExclusive) {
  struct Case { const char* text; std::array<bool, 4> expected; };
  const Case cases[] = {
      {"<OpValue1>True\r\n<OpValue2>False\r\n<OpValue3>False\r\n<OpValue4>False",
       {true, false, false, false}},
      {"<OpValue3>true", {false, false, true, false}},
      {"<OpValue4>False", {false, false, false, false}},
      {"<OpValue2>1\r\n<OpValue1>0", {false, true, false, false}},
  };
  for (const Case& c : cases) {
    Settings data;
    EXPECT_TRUE(Load(QString::fromUtf8(c.text), data).Complete) << c.text;
    EXPECT_EQ(data.MatchModeButtons, c.expected) << c.text;
  }
}

TEST_F(SettingsFile, ABadValueStopsTheLoadThere) {
  const char* bad[] = {"<Width>",         "<Width>12abc",    "<Width>1e20",
                       "<Width>nan",      "<OpValue1>yes",   "<CkValue2>3",
                       "<Recursive>-1",   "<CkValue6>x",     "<CSV_sep>x",
                       "<CSV_dq>",        "<CSV_check1>one", "<WState>True"};
  for (const char* line : bad) {
    Settings data;
    const QString text = QStringLiteral("<Application>first\r\n<X>5\r\n") +
                         QString::fromUtf8(line) +
                         QStringLiteral("\r\n<Y>9\r\n<KeyWd>late\t\r\n");
    const SettingsLoadResult r = Load(text, data);
    EXPECT_TRUE(r.Opened) << line;
    EXPECT_FALSE(r.Complete) << line;
    EXPECT_EQ(r.StoppedAtLine, 3) << line;
    EXPECT_EQ(data.PlayerPath, QStringLiteral("first")) << line;
    EXPECT_EQ(data.X, 5) << line;
    EXPECT_EQ(data.Y, 0) << line << ": lines after the bad one are not applied";
    EXPECT_TRUE(data.KeywordHistory.isEmpty()) << line;
  }
}

TEST_F(SettingsFile, NumberedTagsResizeTheItemLists) {
  Settings data;
  ASSERT_TRUE(Load(QStringLiteral("<CSV_item3>c\r\n<CSV_check2>1\r\n"), data).Complete);
  EXPECT_EQ(data.Csv.ItemNames, (QStringList{QString(), QString(), QStringLiteral("c")}));
  EXPECT_EQ(data.Csv.ItemChecks, (QList<int>{0, 1}));

  // A smaller index cuts the list back to it.
  ASSERT_TRUE(Load(QStringLiteral("<CSV_item3>c\r\n<CSV_item1>a\r\n<CSV_check4>1\r\n"
                                  "<CSV_check2>0\r\n"),
                   data)
                  .Complete);
  EXPECT_EQ(data.Csv.ItemNames, QStringList{QStringLiteral("a")});
  EXPECT_EQ(data.Csv.ItemChecks, (QList<int>{0, 0}));

  // A list left shorter than the names is written with 0 for the missing flags.
  data.Csv.FileName = QStringLiteral("x.csv");
  data.Csv.ItemNames = {QStringLiteral("a"), QStringLiteral("b")};
  data.Csv.ItemChecks = {1};
  ASSERT_TRUE(WriteSettingsFile(Path(), data).Ok);
  EXPECT_TRUE(ReadRaw().endsWith("<CSV_item2>b\r\n<CSV_check2>0\r\n"));
}

TEST_F(SettingsFile, OnlyCsvPositionsOneToSixAreKeys) {
  struct Case {
    const char* line;
    bool key;
  };
  const Case cases[] = {
      {"<CSV_item1>x", true},  {"<CSV_item6>x", true},  {"<CSV_check1>1", true},
      {"<CSV_check6>1", true}, {"<CSV_item7>x", false}, {"<CSV_item9>x", false},
      {"<CSV_check7>1", false}, {"<CSV_check8>1", false}, {"<CSV_check9>1", false},
      {"<CSV_item0>x", false}, {"<CSV_check0>1", false},
      // Not even read as a number: an ignored tag cannot stop the loading.
      {"<CSV_check9>not a number", false},
  };
  for (const Case& c : cases) {
    Settings data;
    const SettingsLoadResult r =
        Load(QLatin1String(c.line) + QStringLiteral("\r\n<Height>7\r\n"), data);
    EXPECT_TRUE(r.Complete) << c.line;
    EXPECT_EQ(data.Height, 7) << c.line;
    const bool changed = data.Csv.ItemNames != Settings().Csv.ItemNames ||
                         data.Csv.ItemChecks != Settings().Csv.ItemChecks;
    EXPECT_EQ(changed, c.key) << c.line;
    EXPECT_LE(data.Csv.ItemNames.size(), 6) << c.line;
    EXPECT_LE(data.Csv.ItemChecks.size(), 6) << c.line;
  }
  // Six pairs and the three after them: the lists hold six.
  QString text;
  for (int i = 1; i <= 9; ++i)
    text += QStringLiteral("<CSV_item%1>n%1\r\n<CSV_check%1>1\r\n").arg(i);
  Settings data;
  ASSERT_TRUE(Load(text, data).Complete);
  EXPECT_EQ(data.Csv.ItemNames.size(), 6);
  EXPECT_EQ(data.Csv.ItemNames.last(), QStringLiteral("n6"));
  EXPECT_EQ(data.Csv.ItemChecks, (QList<int>{1, 1, 1, 1, 1, 1}));
}

TEST_F(SettingsFile, TagsOutsideTheTableAreIgnored) {
  Settings data;
  const SettingsLoadResult r = Load(
      QStringLiteral("no tag at all\r\n"
                     "junk<Width>5\r\n"
                     "<width>5\r\n"
                     "<OpValue5>True\r\n"
                     "<OpValue0>True\r\n"
                     "<CkValue7>1\r\n"
                     "<CSV_item12>x\r\n"
                     "<Unknown>1\r\n"
                     "\r\n"
                     "<Height>7"),
      data);
  EXPECT_TRUE(r.Complete);
  Settings expected;
  expected.Height = 7;
  EXPECT_EQ(data, expected);
}

TEST_F(SettingsFile, LineEndsAndByteOrderMark) {
  // CR LF, a CR alone, and a LF alone (a file edited by hand) all end a line.
  Settings data;
  WriteRaw("\xEF\xBB\xBF<Width>1\r<Height>2\n<X>3\r\n<Y>4");
  ASSERT_TRUE(ReadSettingsFile(Path(), data).Complete);
  EXPECT_EQ(data.Width, 1);
  EXPECT_EQ(data.Height, 2);
  EXPECT_EQ(data.X, 3);
  EXPECT_EQ(data.Y, 4);
}

TEST_F(SettingsFile, AByteOrderMarkMeansTheWholeFileIsUtf8) {
  // An editor saved the file as UTF-8 with a mark: the first setting and the Japanese text
  // are read as written, on Windows too, where the program's own code page is the ANSI one.
  const QString folder = QDir::toNativeSeparators(QStringLiteral("/音楽/ｶﾞｯﾂ J-POP"));
  const QString player = QDir::toNativeSeparators(QStringLiteral("/プログラム/player.exe"));
  struct Case { const char* name; QByteArray bytes; bool utf8; };
  const Case cases[] = {
      {"mark", "\xEF\xBB\xBF<Application>" + player.toUtf8() + "\r\n<SerchPath>" +
                   folder.toUtf8() + "\r\n<Width>7\r\n", true},
      {"no mark", ToFileText(QString(u"<Application>" + player + u"\r\n<SerchPath>" + folder +
                                     u"\r\n<Width>7\r\n")), false},
  };
  for (const Case& c : cases) {
    WriteRaw(c.bytes);
    Settings data;
    const SettingsLoadResult r = ReadSettingsFile(Path(), data);
    EXPECT_TRUE(r.Complete) << c.name;
    EXPECT_EQ(data.PlayerPath, player) << c.name;
    EXPECT_EQ(data.SearchFolder, folder) << c.name;
    EXPECT_EQ(data.Width, 7) << c.name;
  }
  // Saving writes the program's own code page, without a mark.
  Settings saved;
  saved.SearchFolder = folder;
  ASSERT_TRUE(WriteSettingsFile(Path(), saved).Ok);
  EXPECT_FALSE(ReadRaw().startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(ReadRaw().contains(ToFileText(folder)));
}

TEST_F(SettingsFile, WriteFailures) {
  Settings s;
  // The folder does not exist.
  const QString missing = Path(QStringLiteral("no-such-folder/norvik.ini"));
  const SettingsWriteResult r = WriteSettingsFile(missing, s);
  EXPECT_FALSE(r.Ok);
#ifndef Q_OS_WIN
  EXPECT_EQ(r.ErrorNumber, ENOENT);
#endif
  EXPECT_FALSE(r.Description.isEmpty());
  EXPECT_EQ(r.Message(), QString::number(r.ErrorNumber) + u',' + r.Description);
  EXPECT_FALSE(QFile::exists(missing));

  // The name is taken by a folder: the finished temporary file cannot replace it, and
  // nothing is left behind.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("taken.ini")));
  const SettingsWriteResult taken = WriteSettingsFile(Path(QStringLiteral("taken.ini")), s);
  EXPECT_FALSE(taken.Ok);
  EXPECT_NE(taken.ErrorNumber, 0);
  EXPECT_FALSE(taken.Description.isEmpty());
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(SettingsFile, SaveReplacesTheOldFileWhole) {
  WriteRaw(QByteArray(5000, 'x'));  // longer than the new content
  Settings s;
  ASSERT_TRUE(WriteSettingsFile(Path(), s).Ok);
  EXPECT_TRUE(ReadRaw().startsWith("<Application>\r\n"));
  EXPECT_FALSE(ReadRaw().contains('x'));
}

TEST_F(SettingsFile, DatabaseBelongsToTheFolderOfItsFirstLine) {
  const QString db = Path(QStringLiteral("mp3db.txt"));
  {
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToFileText(QStringLiteral("曲\t歌手\t\t\t/音楽/J-POP/曲.mp3\r\nt\ta\tl\tc\t/other/x.mp3\r\n")));
  }
  struct Case { QString folder; bool belongs; };
  const Case cases[] = {
      {QStringLiteral("/音楽/J-POP"), true},
      {QStringLiteral("/音楽"), true},
      {QStringLiteral("/音楽/j-pop"), false},  // case-sensitive
      {QStringLiteral("/other"), false},       // only the first line counts
      {QString(), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DatabaseBelongsTo(c.folder, db), c.belongs) << c.folder.toStdString();
  EXPECT_FALSE(DatabaseBelongsTo(QStringLiteral("/音楽"), Path(QStringLiteral("none.txt"))));
  QFile empty(Path(QStringLiteral("empty.txt")));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  EXPECT_FALSE(DatabaseBelongsTo(QStringLiteral("/音楽"), empty.fileName()));
}

// A file saved by the window of an earlier build: every value reads back as it was saved,
// and writing those values gives the same file again, byte for byte.
TEST_F(SettingsFile, FileSavedByAnEarlierBuildLoadsTheSame) {
  ASSERT_TRUE(testing::PlaceSavedSettingsFixture(Path()));
  Settings read;
  const SettingsLoadResult result = ReadSettingsFile(Path(), read);
  EXPECT_TRUE(result.Opened);
  EXPECT_TRUE(result.Complete);
  EXPECT_EQ(result.StoppedAtLine, 0);
  const Settings expected = testing::SavedSettingsFixtureValues();
  EXPECT_EQ(read.PlayerPath, expected.PlayerPath);
  EXPECT_EQ(read.SearchFolder, expected.SearchFolder);
  EXPECT_EQ(read.Recursive, expected.Recursive);
  EXPECT_EQ(read.Width, expected.Width);
  EXPECT_EQ(read.Height, expected.Height);
  EXPECT_EQ(read.X, expected.X);
  EXPECT_EQ(read.Y, expected.Y);
  EXPECT_EQ(read.WindowState, expected.WindowState);
  EXPECT_EQ(read.MatchModeButtons, expected.MatchModeButtons);
  EXPECT_EQ(read.FieldBoxes, expected.FieldBoxes);
  EXPECT_EQ(read.FoldingBox, expected.FoldingBox);
  EXPECT_EQ(read.KeywordHistory, expected.KeywordHistory);
  EXPECT_EQ(read.Csv.FileName, expected.Csv.FileName);
  EXPECT_EQ(read.Csv.Separator, expected.Csv.Separator);
  EXPECT_EQ(read.Csv.Quote, expected.Csv.Quote);
  EXPECT_EQ(read.Csv.ItemNames, expected.Csv.ItemNames);
  EXPECT_EQ(read.Csv.ItemChecks, expected.Csv.ItemChecks);
  EXPECT_TRUE(read == expected);  // and nothing else differs

  const QString again = Path(QStringLiteral("again.ini"));
  ASSERT_TRUE(WriteSettingsFile(again, read).Ok);
  QFile written(again);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), testing::SavedSettingsFixtureBytes());
}

TEST_F(SettingsFile, DatabaseCheckReadsAtMostTheLongestLine) {
  // A first line of exactly kMaxDbFirstLineBytes is read whole; a longer one is no database
  // line, and is not read whole to find that out. Line ends: CR, CR LF and LF.
  ASSERT_EQ(kMaxDbFirstLineBytes, 4 * 1024 * 1024);
  const QString folder = QStringLiteral("/音楽/J-POP");
  const QByteArray path = ToFileText(QString(folder + QStringLiteral("/曲.mp3")));
  // A line of size bytes: a title of padding, empty fields, the path at the line's end.
  const auto line = [&](qsizetype size) -> QByteArray {
    return QByteArray(size - path.size() - 4, 't') + QByteArray(4, '\t') + path;
  };
  struct Case { const char* what; QByteArray bytes; bool belongs; };
  const Case cases[] = {
      {"the longest line, CR LF", line(kMaxDbFirstLineBytes) + "\r\nx\r\n", true},
      {"the longest line, LF", line(kMaxDbFirstLineBytes) + "\nx\n", true},
      {"the longest line, the file's only bytes", line(kMaxDbFirstLineBytes), true},
      {"one byte more, CR LF", line(kMaxDbFirstLineBytes + 1) + "\r\n", false},
      {"one byte more, no line end", line(kMaxDbFirstLineBytes + 1), false},
      {"the folder in the second line after an LF", "t\ta\tl\tc\t/other/x.mp3\n" + line(200),
       false},
  };
  const QString db = Path(QStringLiteral("mp3db.txt"));
  for (const Case& c : cases) {
    {
      QFile f(db);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(f.write(c.bytes), c.bytes.size());
    }
    EXPECT_EQ(DatabaseBelongsTo(folder, db), c.belongs) << c.what;
  }
}

TEST_F(SettingsFile, DatabaseCheckOfAOneGigabyteLine) {
  // A sparse file: the folder at its start, then zero bytes and no line end to the end.
  const QString db = Path(QStringLiteral("mp3db.txt"));
  {
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray start = ToFileText(QStringLiteral("曲\t歌手\t\t\t/音楽/J-POP/曲.mp3"));
    ASSERT_EQ(f.write(start), start.size());
    ASSERT_TRUE(f.resize(qint64(1) << 30));
  }
  EXPECT_FALSE(DatabaseBelongsTo(QStringLiteral("/音楽/J-POP"), db));
}

TEST_F(SettingsFile, DatabaseCheckOfSomethingThatIsNotAFile) {
  EXPECT_FALSE(DatabaseBelongsTo(QStringLiteral("/"), dir_.path()));  // a folder
#ifdef Q_OS_WIN
  GTEST_SKIP() << "FIFOs are a POSIX file type";
#else
  // A FIFO without a writer: opening it for reading would wait for one for ever.
  const QString fifo = Path(QStringLiteral("mp3db.txt"));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << std::strerror(errno);
  auto check = std::async(std::launch::async, [&] {
    return DatabaseBelongsTo(QStringLiteral("/"), fifo);
  });
  if (check.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    QFile writer(fifo);  // releases the blocked open so that the test can end
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.close();
    check.wait();
    FAIL() << "the check waited for a writer of the FIFO";
  }
  EXPECT_FALSE(check.get());
#endif
}

TEST_F(SettingsFile, PathIsNamedAfterTheExecutable) {
  SetProgramFolderForTesting(dir_.path());
  EXPECT_EQ(SettingsFilePath(),
            dir_.path() + PathSeparator() + ExecutableBaseName() + QStringLiteral(".ini"));
  EXPECT_TRUE(SettingsFilePath().endsWith(QStringLiteral("core_test_settings.ini")));
  SetProgramFolderForTesting(QString());
}

}  // namespace
}  // namespace norvik
