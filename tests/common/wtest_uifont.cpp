// ApplyFont on real widgets: the family changes, size and style stay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <QStyle>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "common/uifont.h"
#include "common/uifont_ui.h"

namespace norvik {
namespace {

TEST(ApplyFont, ChangesTheFamilyOnlyOfEveryWidget) {
  SetUIFontNameForTesting(QStringLiteral("ＭＳ Ｐゴシック"));
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* label = new QLabel(QStringLiteral("label"));
  auto* button = new QPushButton(QStringLiteral("button"));
  auto* box = new QCheckBox(QStringLiteral("box"));
  auto* inner = new QWidget;
  auto* nested = new QLabel(QStringLiteral("nested"), inner);
  layout->addWidget(label);
  layout->addWidget(button);
  layout->addWidget(box);
  layout->addWidget(inner);
  QFont designed(QStringLiteral("Arial"));
  designed.setPointSize(9);
  label->setFont(designed);
  QFont bold = designed;
  bold.setBold(true);
  bold.setPointSize(12);
  button->setFont(bold);
  QFont italic = designed;
  italic.setItalic(true);
  italic.setUnderline(true);
  nested->setFont(italic);

  ApplyFont(&window);

  for (QWidget* w : std::initializer_list<QWidget*>{label, button, box, inner, nested})
    EXPECT_EQ(w->font().family(), QStringLiteral("ＭＳ Ｐゴシック")) << w->metaObject()->className();
  EXPECT_EQ(label->font().pointSize(), 9);
  EXPECT_FALSE(label->font().bold());
  EXPECT_EQ(button->font().pointSize(), 12);
  EXPECT_TRUE(button->font().bold());
  EXPECT_TRUE(nested->font().italic());
  EXPECT_TRUE(nested->font().underline());
  EXPECT_EQ(nested->font().pointSize(), 9);
  SetUIFontNameForTesting(QString());
}

TEST(ApplyFont, SystemKeepsTheApplicationFont) {
  SetUIFontNameForTesting(QStringLiteral("System"));
  QWidget window;
  auto* label = new QLabel(QStringLiteral("label"), &window);
  auto* button = new QPushButton(QStringLiteral("b"), &window);
  QFont designed = button->font();
  designed.setPointSize(15);
  button->setFont(designed);
  ApplyFont(&window);
  EXPECT_EQ(label->font().family(), QApplication::font().family());
  EXPECT_EQ(button->font().family(), designed.family());
  EXPECT_EQ(button->font().pointSize(), 15);
  ApplyFont(nullptr);  // nothing to do, no crash
  SetUIFontNameForTesting(QString());
}

TEST(ApplyFont, ChoosesFromTheInstalledFamiliesWhenNothingIsChosenYet) {
  SetUIFontNameForTesting(QString());
  QWidget window;
  ApplyFont(&window);
  EXPECT_EQ(UIFontName(), ChooseFont(QFontDatabase::families(), JapaneseFontFamilies(),
                                     HasLatinAndJapanese));
  EXPECT_TRUE(UIFontName() == UIFontSystem() || HasLatinAndJapanese(UIFontName()))
      << UIFontName().toStdString();
  SetUIFontNameForTesting(QString());
}

// The family taken when neither design font is installed covers Latin and Japanese alike,
// so a control never mixes it with a fallback font of other metrics.
TEST(ApplyFont, TheJapaneseFamilyDrawsLatinAndJapaneseItself) {
  const QStringList installed = QFontDatabase::families();
  if (ChooseFont(installed) != UIFontSystem())
    GTEST_SKIP() << "a design font is installed here: " << ChooseFont(installed).toStdString();
  const QStringList japanese = JapaneseFontFamilies();
#ifdef Q_OS_WIN
  if (ChooseFont(installed, japanese, HasLatinAndJapanese) == UIFontSystem())
    GTEST_SKIP() << "no font with Japanese letters is installed on this Windows";
#endif
  const QString chosen = ChooseFont(installed, japanese, HasLatinAndJapanese);
  ASSERT_NE(chosen, UIFontSystem()) << "fonts-noto-cjk (the package list) gives a Japanese font";
  EXPECT_TRUE(QFontDatabase::writingSystems(chosen).contains(QFontDatabase::Japanese));
  EXPECT_TRUE(QFontDatabase::writingSystems(chosen).contains(QFontDatabase::Latin));
  QFont font(chosen);
  font.setPointSize(9);
  EXPECT_EQ(QFontInfo(font).family(), chosen);
  const QFontMetrics metrics(font);
  for (const QChar c : QStringLiteral("Ag019あア漢ｶﾞー（）"))
    EXPECT_TRUE(metrics.inFont(c)) << "U+" << std::hex << int(c.unicode());
  // A user-interface font: Latin letters of their own widths, not a fixed pitch.
  EXPECT_LT(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W')) << chosen.toStdString();
}

TEST(ApplyFont, TheApplicationFontTakesTheFamilyForWhatIsMadeLater) {
  const QString family = QFontDatabase::families().value(0);
  ASSERT_FALSE(family.isEmpty());
  SetUIFontNameForTesting(family);
  const int size = QApplication::font().pointSize();
  QWidget window;
  ApplyFont(&window);
  EXPECT_EQ(QApplication::font().family(), family);
  EXPECT_EQ(QApplication::font().pointSize(), size);
  // A widget made afterwards, a window of its own included, draws from it.
  QLabel later(QStringLiteral("later"));
  EXPECT_EQ(later.font().family(), family);
  SetUIFontNameForTesting(QString());
}

// A caption too wide for its control at the design size takes a smaller size of the same
// family until the control's size hint fits, never below the smallest size.
TEST(FitFontToWidth, ACaptionTooWideTakesASmallerSizeOfTheFamily) {
  const QString family = QApplication::font().family();
  struct Case {
    const char* what;
    QString text;
    int width;
    bool shrinks;
  };
  const Case cases[] = {
      {"fits already", QStringLiteral("OK"), 200, false},
      {"too wide at 9 points", QStringLiteral("Audaciousへ"), 0, true},
      {"too wide at every size", QStringLiteral("Audaciousへ Audaciousへ Audaciousへ"), 30, true},
  };
  for (const Case& c : cases) {
    QWidget window;
    auto* button = new QToolButton(&window);  // as the main window's picture buttons
    button->setText(c.text);
    QFont font(family);
    font.setPointSize(9);
    button->setFont(font);
    // 0: a width between the text's needs at 9 points and at the smallest size.
    int width = c.width;
    if (width == 0) {
      width = button->sizeHint().width() - 1;
      QFont smallest = font;
      smallest.setPointSize(kSmallestCaptionPointSize);
      button->setFont(smallest);
      ASSERT_LT(button->sizeHint().width(), width) << c.what;
      button->setFont(font);
    }
    button->setGeometry(0, 0, width, 40);
    FitFontToWidth(button);
    EXPECT_EQ(button->font().family(), font.family()) << c.what;
    EXPECT_EQ(button->size(), QSize(width, 40)) << c.what;
    if (!c.shrinks) {
      EXPECT_EQ(button->font().pointSize(), 9) << c.what;
    } else if (c.width == 0) {
      EXPECT_LT(button->font().pointSize(), 9) << c.what;
      EXPECT_LE(button->sizeHint().width(), width) << c.what;
      // One point larger would not fit: the size is no smaller than it must be.
      QFont larger = button->font();
      larger.setPointSize(larger.pointSize() + 1);
      QToolButton probe;
      probe.setText(c.text);
      probe.setFont(larger);
      EXPECT_GT(probe.sizeHint().width(), width) << c.what;
    } else {
      EXPECT_EQ(button->font().pointSize(), kSmallestCaptionPointSize) << c.what;
    }
  }
  FitFontToWidth(nullptr);  // nothing to do
}

// Check boxes placed by hand grow to their text, inside the frame, not into a neighbour.
TEST(GrowToText, ACheckBoxTooNarrowForItsTextGrowsAsFarAsThereIsRoom) {
  QWidget window;
  window.resize(400, 300);
  auto* frame = new QGroupBox(QStringLiteral("frame"), &window);
  frame->setGeometry(0, 0, 300, 200);
  const QString text = QStringLiteral("Comment text that is long");
  struct Case {
    const char* what;
    int width;              // the design width
    int neighbourLeft;      // a label on the same line from here; -1: none
    int neighbourTop;       // its top
    int expectedMax;        // where the box must end at the latest
    bool grows;
  };
  const int frameInner = 300 - frame->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 1;
  const Case cases[] = {
      {"free line", 20, -1, 0, frameInner, true},
      {"neighbour on the line", 20, 80, 40, 80, true},
      {"neighbour on another line", 20, 80, 100, frameInner, true},
      {"wide enough already", 290, -1, 0, 10 + 290, false},
  };
  for (const Case& c : cases) {
    QWidget holder;
    auto* group = new QGroupBox(&holder);
    group->setGeometry(0, 0, 300, 200);
    auto* box = new QCheckBox(text, group);
    box->setGeometry(10, 40, c.width, 20);
    if (c.neighbourLeft >= 0) {
      auto* neighbour = new QLabel(QStringLiteral("x"), group);
      neighbour->setGeometry(c.neighbourLeft, c.neighbourTop, 30, 20);
    }
    GrowToText(box);
    EXPECT_EQ(box->pos(), QPoint(10, 40)) << c.what;
    EXPECT_EQ(box->height(), 20) << c.what;
    EXPECT_LE(box->geometry().right() + 1, c.expectedMax) << c.what;
    if (c.grows) {
      const int wanted = box->sizeHint().width();
      EXPECT_EQ(box->width(), qMin(wanted, c.expectedMax - 10)) << c.what;
      EXPECT_GT(box->width(), c.width) << c.what;
    } else {
      EXPECT_EQ(box->width(), c.width) << c.what;
    }
  }
  // A box placed by a layout is the layout's.
  QWidget laidOut;
  auto* layout = new QVBoxLayout(&laidOut);
  auto* inLayout = new QCheckBox(text);
  layout->addWidget(inLayout);
  inLayout->setGeometry(0, 0, 20, 20);
  GrowToText(inLayout);
  EXPECT_EQ(inLayout->width(), 20);
  // ApplyFont does it for every check box and option button of a window.
  SetUIFontNameForTesting(UIFontSystem());
  auto* narrow = new QRadioButton(text, frame);
  narrow->setGeometry(10, 60, 20, 20);
  ApplyFont(&window);
  EXPECT_GE(narrow->width(), qMin(narrow->sizeHint().width(), frameInner - 10));
  SetUIFontNameForTesting(QString());
}

}  // namespace
}  // namespace norvik
