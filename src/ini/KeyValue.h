#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <optional>

// A tree line as the key edit panel sees it: its key part and value part, the type that the key's
// first letter announces, that type's colour, and the check of a value against it.
namespace KeyValue {

// The text before the first "=", exactly as in the line (blanks before the "=" stay); empty when
// the line has no "=".
QByteArray keyPart(QByteArrayView line);
// The text after the first "=", trimmed of blanks and control characters at both ends; for a
// line without "=" the whole line, trimmed the same way.
QByteArray valuePart(QByteArrayView line);

// The type a key announces by its first character, which must be one of the lower-case letters
// "b", "s", "i", "f". Anything else (an upper-case letter, a digit, "[", the comment marks ";"
// and "//", an empty text) announces none.
enum class KeyType { None, Logical, Text, Integer, Real };
KeyType keyType(QByteArrayView text);
KeyType keyType(QStringView text);

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const Rgb &, const Rgb &) = default;
};

// The key field's colour for a type: "b" maroon, "s" blue, "i" red, "f" fuchsia. None for a key
// without a type: the field then keeps whatever colour it had.
std::optional<Rgb> typeColour(KeyType type);

// Numbers of the messages that a failed check raises.
constexpr int kNoMessage = 0;
constexpr int kNotLogicalMessage = 14; // "b": 0 or 1
constexpr int kNotIntegerMessage = 15; // "i"
constexpr int kNotRealMessage = 16;    // "f"

// Checks a value against the type announced by the key's first character and returns the number
// of the message to show, or kNoMessage when the value passes or there is nothing to check (an
// empty key, an empty value, a key of type "s" or of no type). "b" takes a part of the text "01"
// ("0", "1", "01"); "i" an integer text; "f" a real-number text.
int typeCheckMessage(QByteArrayView key, QByteArrayView value);
// The same for the texts of the panel's edit fields. Every character that a check accepts is
// ASCII, so any other character simply fails the check.
int typeCheckMessage(QStringView key, QStringView value);

// An integer text: optional leading blanks, an optional sign, then decimal digits in the 32-bit
// signed range, or up to eight hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing after
// the digits.
bool isIntegerText(QByteArrayView text);

// A real-number text, "." being the decimal separator whatever the locale: optional blanks, an
// optional sign, digits with an optional "." and more digits (at least one digit before or after
// the ".", so "5." and ".5" pass and "." does not), an optional exponent ("E" or "e", an optional
// sign and at least one digit), optional blanks, nothing else. The value must not overflow an
// 80-bit extended real: its magnitude must stay below the point where rounding to that format gives
// infinity, about 1.18973e4932 (compared to 40 significant digits). Values too small for the
// format round to zero and pass.
bool isRealText(QByteArrayView text);

} // namespace KeyValue
