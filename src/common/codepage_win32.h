// Conversions into a Windows code page given by number, under the rules the code page layer
// applies to the ANSI code page (Windows only).
#pragma once

#include <QByteArray>
#include <QStringView>

namespace norvik {

// The flags for a conversion into codePage that puts no look-alike in place of a character
// the code page lacks. UTF-8 lacks none and takes no such flag: with one the call fails.
unsigned long ExactConversionFlags(unsigned codePage);

// text in codePage, as ToFileText writes it: a character the code page lacks becomes "?"
// (in UTF-8, where only a lone surrogate cannot be written, U+FFFD: the call takes no
// default character there and fails when given one).
QByteArray ToCodePageText(unsigned codePage, QStringView text);

}  // namespace norvik
