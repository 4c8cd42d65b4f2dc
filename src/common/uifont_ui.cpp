// ApplyFont over a window's widgets.
#include "common/uifont_ui.h"

#include <QFontDatabase>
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

}  // namespace

void ApplyFont(QWidget* window) {
  if (window == nullptr) return;
  const QString name = EnsureUIFontName([] { return QFontDatabase::families(); });
  if (name == UIFontSystem()) return;
  SetFamily(window, name);
  const QList<QWidget*> controls = window->findChildren<QWidget*>();
  for (QWidget* control : controls) SetFamily(control, name);
}

}  // namespace norvik
