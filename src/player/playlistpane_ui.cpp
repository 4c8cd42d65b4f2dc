// The playlist pane on screen: see playlistpane_ui.h.
#include "player/playlistpane_ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>

#include "player/playlistpane.h"

namespace norvik {

PlaylistPaneControls::PlaylistPaneControls(PlaylistPane& pane, QTreeView& view,
                                           QAbstractButton& moveUp, QAbstractButton& moveDown,
                                           QMenu& menu, QAction& clear, QObject* parent)
    : QObject(parent), pane_(pane), view_(view) {
  view_.setModel(&pane_.Model());
  view_.setSelectionModel(&pane_.Selection());
  view_.setSelectionMode(QAbstractItemView::SingleSelection);
  view_.setContextMenuPolicy(Qt::CustomContextMenu);
  view_.installEventFilter(this);

  // The moved row is scrolled into sight; the view repaints the two rows, not the list.
  const auto move = [this](int direction) {
    if (pane_.MoveCurrent(direction)) view_.scrollTo(pane_.Selection().currentIndex());
  };
  connect(&moveUp, &QAbstractButton::clicked, this, [move] { move(-1); });
  connect(&moveDown, &QAbstractButton::clicked, this, [move] { move(+1); });
  connect(&view_, &QWidget::customContextMenuRequested, this, [this, &menu](const QPoint& pos) {
    menu.popup(view_.viewport()->mapToGlobal(pos));
  });
  connect(&clear, &QAction::triggered, this, [this] { pane_.Clear(); });
}

bool PlaylistPaneControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &view_ && event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // One row per key stroke: a held key's repeated releases do not remove more.
    if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
        !key->isAutoRepeat()) {
      pane_.RemoveCurrent();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace norvik
