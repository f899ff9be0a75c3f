#include "KeyValue.h"

#include "platform/Ascii.h"
#include "platform/NumberText.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The smallest magnitude that no longer rounds to a finite 80-bit extended real (the largest one,
// 1.18973149535723176502e4932, plus half a unit in its last place), to 40 significant digits: the
// value is 0.<kOverflowDigits> times ten to the power kOverflowExponent. Extended reals are 19 to
// 20 digits apart there, so the first 40 digits decide every practical case; a text that shares
// all 40 and goes on is taken as overflowing.
constexpr char kOverflowDigits[] = "1189731495357231765053511589829488667966";
constexpr std::int64_t kOverflowExponent = 4933;

// Beyond this size a decimal exponent decides the range on its own; capping it keeps the sums
// below far from overflowing whatever length the text has.
constexpr std::int64_t kExponentCap = 1'000'000'000;

// True when 0.<digits> * 10^exponent (digits without leading zeros, at least one) is below the
// overflow point.
bool belowOverflow(QByteArrayView digits, std::int64_t exponent) {
  if (exponent != kOverflowExponent)
    return exponent < kOverflowExponent;
  const QByteArrayView limit(kOverflowDigits);
  const qsizetype common = std::min(digits.size(), limit.size());
  for (qsizetype i = 0; i < common; ++i)
    if (digits[i] != limit[i])
      return digits[i] < limit[i];
  // Equal as far as both go. A shorter text goes on with zeros, so it is below the limit when
  // the limit has another digit above zero; a longer one is at least the limit.
  return std::any_of(limit.begin() + common, limit.end(), [](char c) { return c != '0'; });
}

} // namespace

QByteArray KeyValue::keyPart(QByteArrayView line) {
  const qsizetype equals = line.indexOf('=');
  return equals < 0 ? QByteArray() : line.first(equals).toByteArray();
}

QByteArray KeyValue::valuePart(QByteArrayView line) {
  const qsizetype equals = line.indexOf('=');
  return Ascii::trimmed(line.sliced(equals + 1).toByteArray());
}

KeyValue::KeyType KeyValue::keyType(QByteArrayView text) {
  if (text.isEmpty())
    return KeyType::None;
  switch (text.front()) {
  case 'b':
    return KeyType::Logical;
  case 's':
    return KeyType::Text;
  case 'i':
    return KeyType::Integer;
  case 'f':
    return KeyType::Real;
  default:
    return KeyType::None;
  }
}

KeyValue::KeyType KeyValue::keyType(QStringView text) {
  if (text.isEmpty() || text.front().unicode() > 0x7F)
    return KeyType::None;
  const char first = static_cast<char>(text.front().unicode());
  return keyType(QByteArrayView(&first, 1));
}

std::optional<KeyValue::Rgb> KeyValue::typeColour(KeyType type) {
  switch (type) {
  case KeyType::Logical:
    return Rgb{128, 0, 0};
  case KeyType::Text:
    return Rgb{0, 0, 255};
  case KeyType::Integer:
    return Rgb{255, 0, 0};
  case KeyType::Real:
    return Rgb{255, 0, 255};
  case KeyType::None:
    break;
  }
  return std::nullopt;
}

int KeyValue::typeCheckMessage(QByteArrayView key, QByteArrayView value) {
  if (key.isEmpty() || value.isEmpty())
    return kNoMessage;
  switch (keyType(key)) {
  case KeyType::Logical:
    return QByteArrayView("01").contains(value) ? kNoMessage : kNotLogicalMessage;
  case KeyType::Integer:
    return isIntegerText(value) ? kNoMessage : kNotIntegerMessage;
  case KeyType::Real:
    return isRealText(value) ? kNoMessage : kNotRealMessage;
  case KeyType::Text:
  case KeyType::None:
    break;
  }
  return kNoMessage;
}

int KeyValue::typeCheckMessage(QStringView key, QStringView value) {
  // Latin-1 turns every character it lacks into "?", which no check accepts either.
  return typeCheckMessage(QByteArrayView(key.left(1).toLatin1()), QByteArrayView(value.toLatin1()));
}

bool KeyValue::isIntegerText(QByteArrayView text) {
  int ignored = 0;
  return NumberText::parseInteger(text.toByteArray(), &ignored);
}

bool KeyValue::isRealText(QByteArrayView text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == ' ')
    ++i;
  if (i < n && (text[i] == '-' || text[i] == '+'))
    ++i;

  const qsizetype integerStart = i;
  while (i < n && isDigit(text[i]))
    ++i;
  const QByteArrayView integerDigits = text.sliced(integerStart, i - integerStart);
  QByteArrayView fractionDigits;
  if (i < n && text[i] == '.') {
    const qsizetype fractionStart = ++i;
    while (i < n && isDigit(text[i]))
      ++i;
    fractionDigits = text.sliced(fractionStart, i - fractionStart);
  }
  if (integerDigits.isEmpty() && fractionDigits.isEmpty())
    return false;

  std::int64_t exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
      negative = text[i] == '-';
      ++i;
    }
    const qsizetype exponentStart = i;
    for (; i < n && isDigit(text[i]); ++i)
      exponent = std::min(exponent * 10 + (text[i] - '0'), kExponentCap);
    if (i == exponentStart)
      return false;
    if (negative)
      exponent = -exponent;
  }

  while (i < n && text[i] == ' ')
    ++i;
  if (i != n)
    return false;

  // The range: write the number as 0.<significant digits> * 10^magnitude.
  QByteArray digits = integerDigits.toByteArray() + fractionDigits.toByteArray();
  const qsizetype leadingZeros =
      std::find_if(digits.cbegin(), digits.cend(), [](char c) { return c != '0'; }) -
      digits.cbegin();
  if (leadingZeros == digits.size())
    return true; // zero, whatever its exponent
  digits.remove(0, leadingZeros);
  const std::int64_t magnitude =
      std::int64_t(integerDigits.size()) - std::int64_t(leadingZeros) + exponent;
  return belowOverflow(digits, magnitude);
}
