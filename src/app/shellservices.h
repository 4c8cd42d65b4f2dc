// Small shell services: opening a document with its associated program, a wait that keeps
// the user interface responsive, and where the manual lies.
#pragma once

#include <QString>

namespace norvik {

// Asks the desktop to open path with the program associated with its type (the default
// browser for the manual). False when the desktop could not do it (also when it has no
// program for web pages, see DesktopOpensWebPages); callers may ignore it.
bool OpenDocument(const QString& path);

// Whether the desktop has a program that opens a web page such as the manual. Linux: xdg-open
// is there and finds a program for text/html (its default for the type, $BROWSER, or one of
// the graphical browsers it tries); Windows: the shell answers when asked, so true.
bool DesktopOpensWebPages();

// Returns after seconds have passed on a monotonic clock (midnight and clock changes do not
// matter), handling pending events meanwhile. Returns early when the application is asked
// to quit, so a pending wait never keeps the program alive. Non-positive: returns at once
// after one pass over pending events.
void WaitSeconds(float seconds);

// <the executable's folder>/manual/index.html, with native separators.
QString ManualPath();

}  // namespace norvik
