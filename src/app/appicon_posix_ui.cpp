// The windows' icon on Linux and other POSIX systems: the PNGs of the program's resources.
#include <QApplication>
#include <QIcon>

#include "app/appicon_ui.h"

namespace norvik {

void ApplyApplicationIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/norvik-%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);
}

}  // namespace norvik
