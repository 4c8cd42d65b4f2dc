// The private folders of a real player in the tests: HOME and the XDG folders (config, data,
// cache, a runtime folder only the owner may enter) under root, set in this process's
// environment so that the player started from it uses them.
#pragma once

#include <QString>
#include <QStringList>

namespace norvik::testing {

// Creates root/home, config, data, cache and run (0700), and the further folders named
// (relative to root), and points HOME and XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME
// and XDG_RUNTIME_DIR at them.
void UsePrivateFolders(const QString& root, const QStringList& moreFolders);

}  // namespace norvik::testing
