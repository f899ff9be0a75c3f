#pragma once

#include <QString>

// Hints are "short|long": the short part is the tooltip, the long part the What's This help,
// marked up with bracket tags: a style made of the letters B, I, U, S in any order ([B], [BU]),
// one of the sixteen basic colour names ([RED], [NAVY], ...), [DEFAULT] or [DEF] for the default
// colour, and [] for plain text. Any other bracketed text is shown as it stands.
namespace HintMarkup {
QString shortPart(const QString &hint);
QString longPart(const QString &hint);
// The long text as rich text for the help pop-up: tags become styles, CR LF line breaks.
QString toRichText(const QString &longText);
} // namespace HintMarkup
