#pragma once

#include <QByteArray>

// Width of the key field of the description table, and so of every lookup name.
constexpr int kKeyNameWidth = 48;

// The text trimmed of blanks and control characters at both ends and padded on the right with
// blanks to width; a longer text stays whole.
QByteArray PadKeyName(const QByteArray &text, int width);

// The name under which a tree line's description is looked up and stored. A line with "=": the
// text before the first "=", trimmed and padded to kKeyNameWidth, ASCII upper-cased. A line
// without "=" (a section, a comment, a bare word): the whole line unchanged.
QByteArray KeyLookupName(const QByteArray &line);
