// Loading Qt's Japanese translation.
#include "app/qttranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace norvik {

// Builds the candidate folders and tries them in turn until one file both loads and installs; the
// application object must already exist.
QStringList QtTranslationFolders() {
  QStringList folders{QDir(QCoreApplication::applicationDirPath())
                          .filePath(QStringLiteral("translations")),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  folders.removeDuplicates();
  return folders;
}

QString LoadQtJapanese(QCoreApplication& app, const QStringList& folders) {
  const QString name = QStringLiteral("qtbase_ja.qm");
  for (const QString& folder : folders) {
    const QString path = QDir(folder).filePath(name);
    // An empty folder name would make QDir look in the current directory.
    if (folder.isEmpty() || !QFileInfo(path).isFile()) continue;
    // Installing does not take ownership, so app as parent keeps the translator alive.
    auto* translator = new QTranslator(&app);
    if (translator->load(path) && QCoreApplication::installTranslator(translator))
      return translator->filePath();
    // A file that fails to load does not end the search.
    delete translator;
  }
  return QString();
}

}  // namespace norvik
