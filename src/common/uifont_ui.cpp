// ApplyFont over a window's widgets.
#include "common/uifont_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLayout>
#include <QRawFont>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>

#include "common/uifont.h"

namespace norvik {
namespace {

void SetFamily(QWidget* widget, const QString& family) {
  QFont font = widget->font();
  if (font.family() == family) return;
  font.setFamily(family);
  widget->setFont(font);
}

void UseForApplication(const QString& family) {
  QFont font = QApplication::font();
  if (font.family() == family) return;
  font.setFamily(family);
  QApplication::setFont(font);
}

// Whether a layout of parent places widget (then its size is the layout's business).
bool PlacedByLayout(const QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  return parent != nullptr && parent->layout() != nullptr &&
         parent->layout()->indexOf(widget) >= 0;
}

// The x up to which widget may grow: the parent's inner edge, or the left edge of the
// nearest control to its right on the same line.
int RightLimit(const QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  int limit = parent->contentsRect().right() + 1;
  if (qobject_cast<const QGroupBox*>(parent) != nullptr) {
    // The frame is drawn inside the group box's rectangle.
    limit -= parent->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, parent) + 1;
  }
  const QRect own = widget->geometry();
  for (const QObject* child : parent->children()) {
    const auto* sibling = qobject_cast<const QWidget*>(child);
    if (sibling == nullptr || sibling == widget || sibling->isWindow()) continue;
    const QRect r = sibling->geometry();
    const bool sameLine = r.top() <= own.bottom() && r.bottom() >= own.top();
    if (sameLine && r.left() >= own.right() + 1) limit = qMin(limit, r.left());
  }
  return limit;
}

}  // namespace

bool HasLatinAndJapanese(const QString& family) {
  const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
  if (!systems.contains(QFontDatabase::Latin) || !systems.contains(QFontDatabase::Japanese))
    return false;
  // Where the writing systems are read from the code pages a font declares (Windows' font
  // files through FreeType), a family may claim Latin without a single Latin letter (Droid
  // Sans Fallback does): its own font must hold the letters too.
  const QRawFont own = QRawFont::fromFont(QFont(family));
  if (!own.isValid() || own.familyName() != family) return false;
  for (const QChar c : QStringView(u"AZaz09\\\u3042\u30A2\u6F22"))  // あ ア 漢
    if (!own.supportsCharacter(c)) return false;
  return true;
}

void GrowToText(QWidget* button) {
  if (button == nullptr || button->isWindow() || button->parentWidget() == nullptr ||
      PlacedByLayout(button))
    return;
  const int wanted = button->sizeHint().width();
  if (wanted <= button->width()) return;
  const int room = RightLimit(button) - button->x();
  const int width = qMin(wanted, room);
  if (width > button->width()) button->resize(width, button->height());
}

void FitFontToWidth(QWidget* control, int smallestPointSize) {
  if (control == nullptr) return;
  QFont font = control->font();
  while (control->sizeHint().width() > control->width() && font.pointSize() > smallestPointSize) {
    font.setPointSize(font.pointSize() - 1);
    control->setFont(font);
  }
}

void ApplyFont(QWidget* window) {
  if (window == nullptr) return;
  const QString name = EnsureUIFontName([] { return QFontDatabase::families(); },
                                        [] { return JapaneseFontFamilies(); },
                                        HasLatinAndJapanese);
  if (name != UIFontSystem()) {
    UseForApplication(name);
    SetFamily(window, name);
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) SetFamily(control, name);
  }
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (qobject_cast<QCheckBox*>(control) != nullptr ||
        qobject_cast<QRadioButton*>(control) != nullptr)
      GrowToText(control);
  }
}

}  // namespace norvik
