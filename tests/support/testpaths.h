// Paths of test data, from CMake.
#pragma once

#include <QString>

namespace norvik::testing {

// NORVIK_SHARED_DIR/testdata/id3 (the shared folder beside the checkout).
QString Id3TestDataDir();
// The source tree's root.
QString SourceDir();
// The build tree's root (bin/ holds norvik and norvik-cli).
QString BinaryDir();
// The file name ending of programs on this platform (".exe" on Windows, else empty).
QString ExecutableSuffix();
// bin/<name> of the build tree, with the platform's ending.
QString ProgramPath(const QString& name);

}  // namespace norvik::testing
