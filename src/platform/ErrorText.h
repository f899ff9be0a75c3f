#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The texts of the errors the program reports (a file that cannot be read or written, a damaged
// table, a name a game cannot have). Every text is written in English where it is raised, as
// ErrorText::text("Cannot open file \"%1\". %2"), and that English text finds its entry here. An
// entry has a short id, by which a translation file replaces it, and a built-in Polish text.
//
// The active texts start as English: the command-line tool never switches them, so its output
// stays the same whatever the system's language. The editor's window switches to the Polish texts
// at start and lays a translation file's texts over them when a language is applied.
namespace ErrorText {

struct Entry {
  const char *id;
  const char *english;
  const char *polish;
};

enum class Language { English, Polish };

// Every entry, in a fixed order.
const QList<Entry> &entries();

// The active text of the entry whose English text is `english`. A text with no entry comes back
// as it is (and is reported with a warning, so that a test that meets it fails).
QString text(const char *english);
QString text(const QString &english);

// Makes the built-in texts of a language active, dropping every replacement.
void use(Language language);

bool isKnownId(QStringView id);
// Why `replacement` cannot stand for the entry `id`, or an empty text when it can: the id must
// name an entry, and the text must hold exactly the entry's placeholders (%1, %2, ...).
QString refusal(QStringView id, const QString &replacement);
// Replaces the active text of the entry `id`; false (and nothing changes) when refusal() objects.
bool replace(QStringView id, const QString &replacement);

// The placeholders %1..%99 a text holds, in increasing order, each named once.
QList<int> placeholders(const QString &text);

} // namespace ErrorText
