// The main window's Japanese look on any locale: one font family for every control and for
// what Qt makes later (the keyword history's drop-down list), check boxes that show their
// whole text, and Qt's own dialogs and menus in Japanese.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QStyle>

#include <gtest/gtest.h>

#include "app/mainlayout.h"
#include "app/mainwindow_ui.h"
#include "app/qttranslation.h"
#include "common/programfolder.h"
#include "common/uifont.h"
#include "common/uifont_ui.h"
#include "common/userprompt_ui.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "support/startedwindow.h"

namespace norvik {
namespace {

using testing::ScriptedPrompt;
using testing::WaitFor;

// Shows the main window with a scripted prompt and a fresh program folder, then measures what Qt
// really drew or built: fonts, row heights, widths and texts. The QtTexts tests add Qt's
// translation on top of that window and open a menu and a file dialog, whose texts go through
// HasJapanese. One kana or common kanji is enough there, so a caption that also carries a Latin
// shortcut letter passes. The last test needs no window and checks the order in which translation
// folders are tried.
bool HasJapanese(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF)) return true;
  }
  return false;
}

// A system may lack every font with Japanese letters (the tests then have nothing to show;
// Linux has fonts-noto-cjk from the package list, the Wine runs IPA Gothic). Where one is
// installed, the choice must have found it.
bool NoJapaneseFont() {
  // Both halves are needed. If the system font was chosen although a Japanese font is installed,
  // this returns false, the test is not skipped, and its ASSERT_NE on the two names reports the
  // wrong choice.
  return UIFontName() == UIFontSystem() &&
         QFontDatabase::families(QFontDatabase::Japanese).isEmpty();
}

class JapaneseLook : public testing::StartedWindow {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindow());
    ASSERT_NO_FATAL_FAILURE(ShowActive());
  }

};

TEST_F(JapaneseLook, EveryControlAndTheApplicationFontShareTheChosenFamily) {
  const QString family = UIFontName();
  ASSERT_FALSE(family.isEmpty());
  if (NoJapaneseFont()) GTEST_SKIP() << "no font with Japanese letters is installed";
  ASSERT_NE(family, UIFontSystem()) << "fonts-noto-cjk (the package list) has Japanese letters";
  EXPECT_EQ(QApplication::font().family(), family);
  for (QWidget* w : window_->findChildren<QWidget*>())
    EXPECT_EQ(w->font().family(), family) << w->objectName().toStdString();
}

TEST_F(JapaneseLook, HistoryRowsAreEvenWhateverTheirLetters) {
  if (NoJapaneseFont()) GTEST_SKIP() << "no font with Japanese letters is installed";
  ASSERT_NE(UIFontName(), UIFontSystem());
  QComboBox* box = window_->keywordBox();
  const QStringList entries{QStringLiteral("abc"), QStringLiteral("漢字かな"),
                            QStringLiteral("Rock 1999"), QStringLiteral("ﾛｯｸ 1999")};
  for (const QString& e : entries) {
    window_->keywordBox()->lineEdit()->setText(e);
    window_->searchButton()->click();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window_.get(); }));
  }
  box->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
  QAbstractItemView* view = box->view();
  ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
  EXPECT_EQ(view->font().family(), UIFontName());
  ASSERT_EQ(box->count(), entries.size());
  const int height = view->visualRect(box->model()->index(0, 0)).height();
  EXPECT_GT(height, 0);
  for (int row = 1; row < box->count(); ++row) {
    EXPECT_EQ(view->visualRect(box->model()->index(row, 0)).height(), height)
        << box->itemText(row).toStdString();
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

TEST_F(JapaneseLook, CheckBoxesShowTheirWholeText) {
  QList<QCheckBox*> boxes = window_->findChildren<QCheckBox*>();
  ASSERT_FALSE(boxes.isEmpty());
  for (QCheckBox* box : boxes) {
    EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
    // Inside its frame.
    if (auto* frame = qobject_cast<QGroupBox*>(box->parentWidget())) {
      EXPECT_LE(box->geometry().right(), frame->width()) << box->text().toStdString();
    }
  }
  QCheckBox* comment = window_->fieldChecks(kDbComment);
  EXPECT_EQ(comment->text(), QStringLiteral("Comment"));
  EXPECT_GE(comment->width(), comment->sizeHint().width());
}

// The picture buttons' captions ("Audaciousへ" or "WINAMPへ", "プレイリストに追加") show whole
// within the buttons' design size, at a smaller size of the UI font where the family needs it.
TEST_F(JapaneseLook, PictureButtonCaptionsShowWhole) {
  if (NoJapaneseFont()) GTEST_SKIP() << "no font with Japanese letters is installed";
  const TwipsScale& scale = window_->Scale();
  const struct {
    QToolButton* button;
    TwipsRect design;
  } buttons[] = {{window_->sendToPlayerButton(), mainlayout::kSendToPlayerButton},
                 {window_->addToPlaylistButton(), mainlayout::kAddToPlaylistButton}};
  for (const auto& b : buttons) {
    QToolButton* button = b.button;
    const std::string what = button->text().toStdString();
    const QRect designed = scale.ToPixels(b.design);
    EXPECT_EQ(button->size(), designed.size()) << what;
    const QFont font = button->font();
    EXPECT_EQ(font.family(), UIFontName()) << what;
    EXPECT_LE(font.pointSize(), 9) << what;
    EXPECT_GE(font.pointSize(), kSmallestCaptionPointSize) << what;
    // The caption's width at the real font inside the button's frame, its line under the icon.
    const QFontMetrics metrics(font);
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    EXPECT_LE(metrics.horizontalAdvance(button->text()), button->width() - 2 * frame) << what;
    EXPECT_LE(button->iconSize().height() + metrics.height(), button->height() - 2 * frame) << what;
    EXPECT_LE(button->sizeHint().width(), button->width()) << what;
  }
}

// Qt's Japanese translation, loaded as the program does at start.
class QtTexts : public JapaneseLook {
 protected:
  void SetUp() override {
    JapaneseLook::SetUp();
    // Loading after the window is up is early enough here: Qt builds the edit menu and the file
    // dialog when they are opened, and looks up their texts then.
    loaded_ = LoadQtJapanese(*qApp);
    ASSERT_FALSE(loaded_.isEmpty()) << "qt6-translations-l10n (the package list) ships it; "
                                       "the Windows build copies it beside the tests";
  }
  // The path of the translation file that was loaded; empty when none was.
  QString loaded_;
};

TEST_F(QtTexts, TheKeywordBoxContextMenuIsJapanese) {
  QLineEdit* edit = window_->keywordBox()->lineEdit();
  edit->setText(QStringLiteral("abc"));
  const QPoint at = edit->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
  QApplication::sendEvent(edit, &event);
  QMenu* menu = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr;
  }));
  QStringList texts;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) texts.append(a->text());
  ASSERT_GE(texts.size(), 5);
  for (const QString& t : texts) EXPECT_TRUE(HasJapanese(t)) << t.toStdString();
  EXPECT_FALSE(texts.contains(QStringLiteral("&Undo")));
  EXPECT_FALSE(texts.contains(QStringLiteral("&Paste")));
  menu->close();
}

TEST_F(QtTexts, ThePlayerLocatorsFileDialogIsJapanese) {
  QtUserPrompt prompt(window_.get());
  QStringList texts;
  bool seen = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    seen = true;
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
      if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name))) texts.append(label->text());
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
      for (QAbstractButton* b : buttons->buttons()) texts.append(b->text());
    dialog->reject();
  });
  poll.start();
  const QString chosen = prompt.ChooseOpenFile(QStringLiteral("WINAMPの場所を指定してください"),
                                               QStringLiteral("実行ファイル (*)"), tmp_.path());
  poll.stop();
  EXPECT_TRUE(chosen.isEmpty());
  ASSERT_TRUE(seen);
  ASSERT_GE(texts.size(), 4) << texts.join(u'|').toStdString();
  for (const QString& t : texts) EXPECT_TRUE(HasJapanese(t)) << t.toStdString();
}

TEST(QtTranslation, TheFirstFolderThatHoldsItWins) {
  const QStringList folders = QtTranslationFolders();
  ASSERT_GE(folders.size(), 1);
  EXPECT_EQ(QDir::cleanPath(folders.first()),
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/translations")));
  QString original;
  // Looks for the installed file in the same list the loader uses by default, so that there is a
  // real translation to copy.
  for (const QString& f : folders) {
    if (QFileInfo::exists(QDir(f).filePath(QStringLiteral("qtbase_ja.qm")))) {
      original = QDir(f).filePath(QStringLiteral("qtbase_ja.qm"));
      break;
    }
  }
  ASSERT_FALSE(original.isEmpty()) << "qt6-translations-l10n (the package list) ships it; "
                                      "the Windows build copies it beside the tests";
  QTemporaryDir empty, beside;
  ASSERT_TRUE(QFile::copy(original, beside.filePath(QStringLiteral("qtbase_ja.qm"))));
  // Both the second and the third folder hold the file. Getting the copy back proves that a folder
  // without it is passed over and that the search stops at the first hit.
  const QString loaded = LoadQtJapanese(*qApp, {empty.path(), beside.path(), QFileInfo(original).path()});
  // Canonical paths are compared because the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(QFileInfo(loaded).canonicalFilePath(),
            QFileInfo(beside.filePath(QStringLiteral("qtbase_ja.qm"))).canonicalFilePath());
  // A given list replaces the default folders: with nothing in it to load, the result is empty
  // even though the translation is installed.
  EXPECT_TRUE(LoadQtJapanese(*qApp, {empty.path()}).isEmpty());
  EXPECT_TRUE(LoadQtJapanese(*qApp, {QString()}).isEmpty());
}

}  // namespace
}  // namespace norvik
