/*
 * Splits a hint at its first bar and turns the bracket tags of the long part into HTML spans, in
 * one pass from left to right. toRichText() carries the current style along; each accepted tag
 * closes the open span and starts one for the whole new style, so spans never nest. Everything
 * else, brackets that are no tags included, passes through escaped().
 */
#include "HintMarkup.h"

#include <QRegularExpression>

#include <optional>

namespace {

struct Style {
  bool bold = false, italic = false, underline = false, strike = false;
  QString colour; // empty: the default colour
};

const std::pair<const char *, const char *> kColours[] = {
    {"BLACK", "#000000"},  {"MAROON", "#800000"},  {"GREEN", "#008000"}, {"OLIVE", "#808000"},
    {"NAVY", "#000080"},   {"PURPLE", "#800080"},  {"TEAL", "#008080"},  {"GRAY", "#808080"},
    {"SILVER", "#C0C0C0"}, {"RED", "#FF0000"},     {"LIME", "#00FF00"},  {"YELLOW", "#FFFF00"},
    {"BLUE", "#0000FF"},   {"FUCHSIA", "#FF00FF"}, {"AQUA", "#00FFFF"},  {"WHITE", "#FFFFFF"},
};

// Applies a tag's content to the style; false when the content is no tag.
bool applyTag(const QString &tag, Style &style) {
  // Tags are compared in upper case, so [red] works as [RED] does.
  const QString name = tag.toUpper();
  if (name.isEmpty()) {
    style = Style();
    return true;
  }
  if (name == QLatin1String("DEFAULT") || name == QLatin1String("DEF")) {
    style.colour.clear();
    return true;
  }
  for (const auto &[colourName, value] : kColours) {
    // A colour changes nothing but the colour: bold text stays bold after [RED].
    if (name == QLatin1String(colourName)) {
      style.colour = QLatin1String(value);
      return true;
    }
  }
  static const QRegularExpression letters(QStringLiteral("^[BIUS]+$"));
  if (!letters.match(name).hasMatch())
    return false;
  // The letters replace all four flags instead of adding to them: after [B], the tag [I] gives
  // italic without bold, in the same colour.
  style.bold = name.contains(u'B');
  style.italic = name.contains(u'I');
  style.underline = name.contains(u'U');
  style.strike = name.contains(u'S');
  return true;
}

QString openSpan(const Style &style) {
  QString css;
  if (style.bold)
    css += QStringLiteral("font-weight:bold;");
  if (style.italic)
    css += QStringLiteral("font-style:italic;");
  if (style.underline || style.strike)
    css += QStringLiteral("text-decoration:%1%2;")
               .arg(style.underline ? QStringLiteral("underline ") : QString(),
                    style.strike ? QStringLiteral("line-through") : QString());
  if (!style.colour.isEmpty())
    css += QStringLiteral("color:%1;").arg(style.colour);
  // The default style needs no span, and the empty result tells toRichText() that there is nothing
  // to close later.
  return css.isEmpty() ? QString() : QStringLiteral("<span style=\"%1\">").arg(css);
}

QString escaped(const QString &text) {
  // Escaping comes first, since it would otherwise turn the added <br> tags into visible text. CR
  // LF is replaced before LF so that a pair gives one break; a CR on its own is dropped.
  QString html = text.toHtmlEscaped();
  html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  html.replace(u'\n', QStringLiteral("<br>"));
  html.remove(u'\r');
  return html;
}

} // namespace

QString HintMarkup::shortPart(const QString &hint) {
  return hint.section(u'|', 0, 0);
}

QString HintMarkup::longPart(const QString &hint) {
  const qsizetype bar = hint.indexOf(u'|');
  // Later bars stay in the text: "a|b|c" gives "b|c". A hint without a bar serves as both parts.
  return bar < 0 ? hint : hint.mid(bar + 1);
}

QString HintMarkup::toRichText(const QString &longText) {
  QString body;
  Style style;
  bool spanOpen = false;
  qsizetype pos = 0;
  while (pos < longText.size()) {
    const qsizetype open = longText.indexOf(u'[', pos);
    const qsizetype close = open < 0 ? -1 : longText.indexOf(u']', open + 1);
    // Without a complete pair of brackets ahead, no tag can follow, so the rest is plain text.
    if (open < 0 || close < 0) {
      body += escaped(longText.mid(pos));
      break;
    }
    body += escaped(longText.mid(pos, open - pos));
    Style next = style;
    if (applyTag(longText.mid(open + 1, close - open - 1), next)) {
      // For "[B]x[RED]y" the bold span closes after x, and y gets a new span that is both bold and
      // red.
      if (spanOpen)
        body += QStringLiteral("</span>");
      style = next;
      const QString span = openSpan(style);
      body += span;
      spanOpen = !span.isEmpty();
    } else {
      body += escaped(longText.mid(open, close - open + 1));
    }
    pos = close + 1;
  }
  if (spanOpen)
    body += QStringLiteral("</span>");
  return QStringLiteral("<div style=\"font-family:Tahoma; font-size:13px; "
                        "white-space:pre-wrap;\">%1</div>")
      .arg(body);
}
