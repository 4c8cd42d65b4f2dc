// Paths of test data, from CMake.
#pragma once

#include <QString>

namespace norvik::testing {

// ../shared/testdata/id3 of the source tree.
QString Id3TestDataDir();
// The source tree's root.
QString SourceDir();
// The build tree's root (bin/ holds norvik and norvik-cli).
QString BinaryDir();

}  // namespace norvik::testing
