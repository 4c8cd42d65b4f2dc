/*
 * Builds paths from string macros that must be defined when this file is compiled, so the results
 * are fixed then and no path is checked for existence.
 */
#include "support/testpaths.h"

namespace norvik::testing {

QString Id3TestDataDir() { return QStringLiteral(NORVIK_TESTDATA_DIR "/id3"); }
QString SourceDir() { return QStringLiteral(NORVIK_SOURCE_DIR); }
QString BinaryDir() { return QStringLiteral(NORVIK_BINARY_DIR); }
QString ExecutableSuffix() { return QStringLiteral(NORVIK_EXECUTABLE_SUFFIX); }
QString ProgramPath(const QString& name) {
  return BinaryDir() + QStringLiteral("/bin/") + name + ExecutableSuffix();
}

}  // namespace norvik::testing
