#include "Messages.h"

#include "platform/Ascii.h"

void MessageTable::FillMessages() {
  Messages = {
      QStringLiteral("xxx"),
      QStringLiteral("Pliku nie zapisano !"),
      QStringLiteral("Pliku nie skasowano "),
      QStringLiteral("Brak danych !"),
      QStringLiteral("Brak dostępu do pola memo !"),
      QStringLiteral("Brak pliku *.dbf lub *.dbt !"),
      QStringLiteral("Ten plik istnieje - nadpisać ?"),
      QStringLiteral("Wczytany plik opisów to Twój plik opisów, wczytaj inny !"),
      QStringLiteral("Czy na pewno chcesz wczytać opisy kluczy z tego pliku :"),
      QStringLiteral("Twój plik został uzupełniony i ponownie wczytany!"),
      QStringLiteral("Odczyt pliku konfiguracyjnego"),
      QStringLiteral("W domyślnym katalogu brak pliku INI !"),
      QStringLiteral("Skasować "),
      QStringLiteral("Zaznacz klucz !"),
      QStringLiteral("Akceptowana wartość: 0 lub 1 !"),
      QStringLiteral("To musi być liczba całkowita !"),
      QStringLiteral("To musi być liczba rzeczywista !"),
      QStringLiteral("Ten plik istnieje - nadpisać ?"),
      QStringLiteral("Tej pozycji nie trzeba usuwać !"),
      QStringLiteral("Usunąć tę grę ?"),
      QStringLiteral("Zapisać ?"),
      QStringLiteral("Ścieżka dostępu do pliku \"Oblivion.ini\" różni się od zdefiniowanej w "
                     "liście gier, poprawić ?"),
      QStringLiteral("W domyślnym katalogu brak pliku konfiguracyjnego !"),
      QStringLiteral("Ścieżka dostępu pliku wykonywalnego gry Oblivion różni się od zdefiniowanej "
                     "w liście gier, poprawić ?"),
      QStringLiteral("Zapis pliku konfiguracyjnego"),
      QStringLiteral("Ścieżka do pliku INI/CFG gry"),
      QStringLiteral("Dodać pozycję do menu ?"),
      QStringLiteral("Zapisać pozycję menu ?"),
      QStringLiteral("?"),
  };
}

void MessageTable::BuildMessagesText() {
  MessagesText.clear();
  for (const QString &entry : std::as_const(Messages))
    MessagesText += entry + QStringLiteral("\r\n");
}

// The text is cut at every CR LF; the piece after the last CR LF is the terminator ("?") and is
// not an entry. Two cases keep the table whole, since every message box reads it by number:
// a last piece longer than one character is real text (a translation that lost its terminator)
// and becomes an entry; and when the text yields fewer entries than a translated table has, the
// missing numbers keep their previous texts (a second translation without a table of its own
// finds only the terminator left and so leaves the table as it was).
void MessageTable::RebuildMessages() {
  const QStringList previous = Messages;
  Messages.clear();
  MessagesText = Ascii::trimmed(MessagesText);
  const QString crLf = QStringLiteral("\r\n");
  for (qsizetype at = MessagesText.indexOf(crLf); at >= 0; at = MessagesText.indexOf(crLf)) {
    Messages.append(MessagesText.left(at));
    MessagesText.remove(0, at + crLf.size());
  }
  if (MessagesText.size() > 1) {
    Messages.append(MessagesText);
    MessagesText.clear();
  }
  for (qsizetype n = Messages.size(); n < kTranslatedCount && n < previous.size(); ++n)
    Messages.append(previous[n]);
}
