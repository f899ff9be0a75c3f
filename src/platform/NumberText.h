#pragma once

#include <QByteArray>

// Whole numbers as the program reads them everywhere: optional leading blanks, an optional "-"
// or "+", then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing
// after the digits. A decimal number must fit in 32 signed bits; a hexadecimal one may have up to
// eight digits and is taken as the 32-bit pattern it spells ("$FFFFFFFF" is -1).
namespace NumberText {
bool parseInteger(const QByteArray &text, int *value);
} // namespace NumberText
