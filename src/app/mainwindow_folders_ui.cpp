// The main window's folder lists: the drive list and the folder tree, the folder searched.
#include "app/mainwindow_ui.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeView>

#include "app/apptexts.h"
#include "common/userprompt.h"
#include "db/filecontrol.h"

namespace norvik {

bool MainWindow::SetSearchFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QFileInfo info(folder);
  if (!info.isDir()) return false;
  const QString path = NativeFolder(folder);
  const int drive = DriveIndexForFolder(drives_, path);
  const QString root =
      drive >= 0 ? drives_[drive].Root : QDir::toNativeSeparators(QDir::rootPath());
  const bool changed = path != searchFolder_;
  settingFolder_ = true;
  if (root != dirTreeRoot_) {
    dirTreeRoot_ = root;
    c_.FolderModel->setRootPath(QDir::fromNativeSeparators(root));
    c_.FolderTree->setRootIndex(c_.FolderModel->index(QDir::fromNativeSeparators(root)));
  }
  const QModelIndex index = c_.FolderModel->index(QDir::fromNativeSeparators(path));
  if (index.isValid()) {
    c_.FolderTree->setCurrentIndex(index);
    revealFolder_ = true;
    RevealCurrentFolder();
  } else {
    // E.g. a hidden folder: held, though the tree does not show it.
    c_.FolderTree->clearSelection();
  }
  settingFolder_ = false;
  searchFolder_ = path;
  driveFolders_.insert(root, path);
  if (changed) OnFolderChanged();
  return true;
}

void MainWindow::RevealCurrentFolder() {
  const QModelIndex current = c_.FolderTree->currentIndex();
  if (!current.isValid()) return;
  for (QModelIndex p = current.parent(); p.isValid() && p != c_.FolderTree->rootIndex();
       p = p.parent())
    c_.FolderTree->expand(p);
  c_.FolderTree->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

void MainWindow::OnFolderTreeCurrentChanged() {
  if (settingFolder_) return;
  const QModelIndex current = c_.FolderTree->currentIndex();
  if (!current.isValid()) return;
  const QString path = QDir::toNativeSeparators(c_.FolderModel->filePath(current));
  if (path.isEmpty() || path == searchFolder_) return;
  searchFolder_ = path;
  driveFolders_.insert(dirTreeRoot_, path);
  OnFolderChanged();
}

void MainWindow::OnFolderChanged() {
  // The rows shown belong to the old folder's database; the next search rebuilds.
  RequestRebuild();
  c_.NarrowButton->hide();
}

void MainWindow::OnDriveListChanged(int index) {
  if (index < 0 || index >= drives_.size()) return;
  const DriveEntry& drive = drives_[index];
  if (!DriveReady(drive)) {
    prompt_->ShowMessage(drive.Text + apptexts::DriveNotReadySuffix());
    return;  // the folder tree stays; the drive list keeps showing the drive that failed
  }
  QString folder = driveFolders_.value(drive.Root, drive.Root);
  if (!QFileInfo(folder).isDir()) folder = drive.Root;
  if (!SetSearchFolder(folder)) {
    prompt_->ShowMessage(apptexts::ErrorNumberMessage(apptexts::kPathNotFoundError,
                                                      apptexts::PathNotFoundDescription()));
  }
}

void MainWindow::FillDriveList() {
  drives_ = ListDrives();
  const QSignalBlocker blocker(c_.DriveList);
  c_.DriveList->clear();
  for (const DriveEntry& d : drives_) c_.DriveList->addItem(d.Text);
}

void MainWindow::SetDrivesForTesting(const QList<DriveEntry>& drives) {
  drives_ = drives;
  const QSignalBlocker blocker(c_.DriveList);
  c_.DriveList->clear();
  for (const DriveEntry& d : drives_) c_.DriveList->addItem(d.Text);
  const int drive = DriveIndexForFolder(drives_, searchFolder_);
  c_.DriveList->setCurrentIndex(drive);
}

}  // namespace norvik
