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

// The key a line's description is stored and found under in the description table's index: the
// first kKeyNameWidth characters of the lookup name (what the key field can hold), ASCII
// upper-cased, as the index holds every key. Lines without "=" are upper-cased too, so a section
// line finds the record that was stored under its own text.
QByteArray DescriptionIndexKey(const QByteArray &lookupName);
