#pragma once

#include <QString>

// Qt's own texts (the standard buttons "Tak"/"Nie", the file dialogs) in the interface's
// language.
namespace QtTranslation {

// Puts Qt's translation for `language` ("pl", "de", ...) in place of the one in use before. An
// empty language, English, or one Qt has no translation for leaves Qt's own texts, which are
// English.
void use(const QString &language);

} // namespace QtTranslation
