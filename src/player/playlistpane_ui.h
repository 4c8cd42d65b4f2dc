// The playlist pane on screen: ties a PlaylistPane to its list view, the ▲ and ▼ buttons,
// the deletion keys and the pane's pop-up menu with プレイリストをクリア. The hand-over
// items of the pop-up are the main window's (they need the player).
#pragma once

#include <QObject>

class QAbstractButton;
class QAction;
class QMenu;
class QTreeView;

namespace norvik {

class PlaylistPane;

class PlaylistPaneControls final : public QObject {
 public:
  // Nothing is owned; all of it must outlive this object (the main window holds it all).
  PlaylistPaneControls(PlaylistPane& pane, QTreeView& view, QAbstractButton& moveUp,
                       QAbstractButton& moveDown, QMenu& menu, QAction& clear,
                       QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PlaylistPane& pane_;
  QTreeView& view_;
};

}  // namespace norvik
