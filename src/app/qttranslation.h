// Qt's own texts in Japanese: the file dialogs, the context menus of text boxes, the
// buttons of standard boxes. The program's interface is Japanese whatever the locale.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace norvik {

// Where Qt's Japanese translation is looked for, in order: "translations" beside the
// executable (where the Windows package ships it), then Qt's own translations folder.
QStringList QtTranslationFolders();

// Installs qtbase_ja.qm from the first of folders that holds it into app. Returns the
// file's path, or an empty text when none was found (Qt's texts stay in English).
QString LoadQtJapanese(QCoreApplication& app,
                       const QStringList& folders = QtTranslationFolders());

}  // namespace norvik
