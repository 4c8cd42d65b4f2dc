// ApplyFont on real widgets: the family changes, size and style stay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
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
  EXPECT_EQ(UIFontName(), ChooseFont(QFontDatabase::families()));
  SetUIFontNameForTesting(QString());
}

}  // namespace
}  // namespace norvik
