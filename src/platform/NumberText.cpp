/*
 * Reads blanks, sign and prefix in that order, then takes the digits as hexadecimal or decimal.
 * The result is stored only on success, so a failed call leaves the caller's variable untouched.
 */
#include "NumberText.h"

#include <cstdint>

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}
} // namespace

bool NumberText::parseInteger(const QByteArray &text, int *value) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= n)
    return false;

  if (hex) {
    // Leading zeros count too. Eight digits fill the 32 bits exactly, so the shift below loses
    // none.
    if (n - i > 8)
      return false;
    std::uint32_t bits = 0;
    for (; i < n; ++i) {
      const int digit = hexDigit(text[i]);
      if (digit < 0)
        return false;
      bits = (bits << 4) | static_cast<std::uint32_t>(digit);
    }
    // Negating unsigned bits cannot overflow: "-$1" becomes 0xFFFFFFFF, which is -1.
    std::uint32_t result = negative ? (~bits + 1u) : bits;
    *value = static_cast<int>(static_cast<std::int32_t>(result));
    return true;
  }

  std::int64_t magnitude = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9')
      return false;
    magnitude = magnitude * 10 + (c - '0');
    // Checking after each digit keeps a long text from overflowing 64 bits. The limit is one above
    // the largest int, to let -2147483648 through; the same number without a minus is refused
    // below.
    if (magnitude > 2147483648LL)
      return false;
  }
  const std::int64_t result = negative ? -magnitude : magnitude;
  if (result > 2147483647LL)
    return false;
  *value = static_cast<int>(result);
  return true;
}
