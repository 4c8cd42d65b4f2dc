// ShapeWindow: the window's mask is the union of its controls' rectangles.
#include "app/windowshape_ui.h"

#include <QRegion>
#include <QWidget>

namespace norvik {

void ShapeWindow(QWidget* window) {
  if (window == nullptr) return;
  QRegion region;
  const auto children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (const QWidget* child : children) {
    if (child->isWindow()) continue;  // a dialog owned by the window is not part of it
    region = region.united(child->geometry());
  }
  if (region.isEmpty()) {
    window->clearMask();
    return;
  }
  // The mask covers the client area only; the caption and borders would otherwise stay.
  if (!(window->windowFlags() & Qt::FramelessWindowHint)) {
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    if (visible) window->show();  // changing the flags hides a window
  }
  window->setMask(region);
}

}  // namespace norvik
