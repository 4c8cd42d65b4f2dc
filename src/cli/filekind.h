// What kind of thing a path names, for messages that refuse anything but a regular file.
#pragma once

#include <QString>

namespace norvik::cli {

// "a directory", "a FIFO (named pipe)", "a character device", "a block device", "a socket"
// or "not a regular file", for a path that exists but is no regular file; empty for a
// regular file or a path that names nothing (a link is followed).
QString NonRegularFileKind(const QString& path);

}  // namespace norvik::cli
