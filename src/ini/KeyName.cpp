/*
 * Derives description keys from tree lines in two steps: the lookup name first, then its index
 * form.
 */
#include "KeyName.h"

#include "platform/Ascii.h"

QByteArray PadKeyName(const QByteArray &text, int width) {
  QByteArray name = Ascii::trimmed(text);
  if (name.size() < width)
    name.append(width - name.size(), ' ');
  return name;
}

QByteArray KeyLookupName(const QByteArray &line) {
  const qsizetype equals = line.indexOf('=');
  if (equals < 0)
    return line;
  return Ascii::upper(PadKeyName(line.left(equals), kKeyNameWidth));
}

QByteArray DescriptionIndexKey(const QByteArray &lookupName) {
  // Padding leaves names over 48 bytes whole, so they are cut here; two that share their first 48
  // get the same key.
  return Ascii::upper(lookupName.left(kKeyNameWidth));
}
