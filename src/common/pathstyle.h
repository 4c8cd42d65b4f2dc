// How the platform writes and compares paths.
#pragma once

#include <QChar>
#include <Qt>

namespace norvik {

// The platform's path separator as the program writes it ("\" on Windows, "/" elsewhere).
QChar PathSeparator();

// How the platform's file systems compare names: ignoring case on Windows, exactly elsewhere.
Qt::CaseSensitivity PathCase();

}  // namespace norvik
