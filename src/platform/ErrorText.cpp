/*
 * Looks up the texts shown to the user, column titles and captions among them, by their exact
 * English wording and returns the wording currently in force. The table of entries is fixed; one
 * shared catalogue, built on first use, indexes it by English text and by id and holds the active
 * text of each entry. Choosing a language refills the active texts, and a replacement then
 * overwrites a single one if its placeholders match the English ones. Replacements therefore have
 * to be made after the language is chosen, because choosing it again drops them.
 */
#include "ErrorText.h"

#include <QHash>

#include <algorithm>

namespace {

using ErrorText::Entry;

// The English text is the one the command-line tool prints and its users' scripts read: it never
// changes here without the place that raises it.
const QList<Entry> kEntries = {
    // Files read, written and replaced.
    {"FileOpen", "Cannot open file \"%1\". %2", "Nie można otworzyć pliku \"%1\". %2"},
    {"FileRead", "Cannot read file \"%1\". %2", "Nie można odczytać pliku \"%1\". %2"},
    {"FileCreate", "Cannot create file \"%1\". %2", "Nie można utworzyć pliku \"%1\". %2"},
    {"FileWrite", "Cannot write file \"%1\". %2", "Nie można zapisać pliku \"%1\". %2"},
    {"FileReplace", "Cannot replace file \"%1\". %2", "Nie można zastąpić pliku \"%1\". %2"},
    {"FileKeepOld", "Cannot keep the old version of file \"%1\". %2",
     "Nie można zachować poprzedniej wersji pliku \"%1\". %2"},
    {"FileRemove", "Cannot remove file \"%1\". %2", "Nie można usunąć pliku \"%1\". %2"},
    {"FilePutBack", "Cannot put back the old version of file \"%1\". %2. It is kept as \"%3\".",
     "Nie można przywrócić poprzedniej wersji pliku \"%1\". %2. Jest ona zachowana jako \"%3\"."},
    {"FileNotOpenForWriting", "The file is not open for writing.",
     "Plik nie jest otwarty do zapisu."},
    {"FileNotWritten", "Cannot write to %1.", "Nie można zapisać do %1"},
    {"FileDoesNotExist", "The file does not exist.", "Plik nie istnieje."},
    {"FileIsFolder", "It is a folder.", "To jest folder."},
    {"FileIsFolderNotFile", "It is a folder, not a file.", "To jest folder, a nie plik."},
    {"FileNotRegular", "It is not a regular file.", "To nie jest zwykły plik."},
    {"LinkLeadsNowhere", "The link \"%1\" leads to \"%2\", whose folder does not exist.",
     "Dowiązanie \"%1\" prowadzi do \"%2\", którego folder nie istnieje."},
    {"LinkUnreadable", "The link \"%1\" cannot be read. %2",
     "Nie można odczytać dowiązania \"%1\". %2"},
    {"LinkCircle", "The links from \"%1\" run in a circle.",
     "Dowiązania od \"%1\" tworzą zamknięty krąg."},
    {"FileReadOnlyNotWritten", "The file \"%1\" is read-only: nothing was written.",
     "Plik \"%1\" jest tylko do odczytu: niczego nie zapisano."},
    {"FileChangedOverwrite",
     "The file \"%1\" was changed by another program since it was opened. Overwrite it?",
     "Plik \"%1\" został zmieniony przez inny program od chwili otwarcia. Zastąpić go?"},
    {"FileLargerThanMb", "The file is larger than %1 MB.", "Plik jest większy niż %1 MB."},
    {"IniUtf16",
     "The file \"%1\" is a UTF-16 text file. The editor reads INI files of 8-bit characters only; "
     "the file was not opened.",
     "Plik \"%1\" jest plikiem tekstowym UTF-16. Edytor czyta tylko pliki INI o znakach "
     "8-bitowych; pliku nie otwarto."},
    {"CompareUtf16",
     "The file \"%1\" is a UTF-16 text file. The editor compares INI files of 8-bit characters "
     "only.",
     "Plik \"%1\" jest plikiem tekstowym UTF-16. Edytor porównuje tylko pliki INI o znakach "
     "8-bitowych."},

    // Characters a file cannot hold.
    {"CharacterInLine",
     "The text contains the character %1 (%2), which cannot be written into a line of the file.",
     "Tekst zawiera znak %1 (%2), którego nie można zapisać w linii pliku."},
    {"CharacterInDescription",
     "The text contains the character %1 (%2), which cannot be written into a description.",
     "Tekst zawiera znak %1 (%2), którego nie można zapisać w opisie."},
    {"LineFeed", "line feed", "znak nowej linii"},
    {"CarriageReturn", "carriage return", "znak powrotu karetki"},
    {"CharacterCodePage",
     "The character \"%1\" (%2) cannot be written in the windows-1250 code page of the file. "
     "Nothing was written.",
     "Znaku \"%1\" (%2) nie można zapisać w stronie kodowej windows-1250 pliku. Niczego nie "
     "zapisano."},
    {"KeyPanelLineGone",
     "The line the key panel was opened on is no longer in the file, so nothing was written.",
     "Linii, dla której otwarto okno edycji klucza, nie ma już w pliku, więc niczego nie "
     "zapisano."},
    // Names of sections and keys that could not be found again once written.
    {"SectionNameEmpty", "A section needs a name.", "Sekcja musi mieć nazwę."},
    {"KeyNameEmpty", "A key needs a name.", "Klucz musi mieć nazwę."},
    {"SectionNameBlanks", "A section name cannot begin or end with a blank.",
     "Nazwa sekcji nie może zaczynać się ani kończyć odstępem."},
    {"KeyNameBlanks", "A key name cannot begin or end with a blank.",
     "Nazwa klucza nie może zaczynać się ani kończyć odstępem."},
    {"KeyNameEquals",
     "A key name cannot contain \"=\": the line would be another key with another value.",
     "Nazwa klucza nie może zawierać znaku \"=\": linia byłaby innym kluczem z inną wartością."},
    {"KeyNameSection", "A key name cannot begin with \"[\": the line would be a section line.",
     "Nazwa klucza nie może zaczynać się znakiem \"[\": linia byłaby linią sekcji."},
    {"KeyNameComment", "A key name cannot begin with \";\": the line would be a comment.",
     "Nazwa klucza nie może zaczynać się znakiem \";\": linia byłaby komentarzem."},
    {"SectionNameBracket", "A section name cannot contain \"]\": the name would end there.",
     "Nazwa sekcji nie może zawierać znaku \"]\": nazwa kończyłaby się w tym miejscu."},
    {"IniChangedOnDisk",
     "The file \"%1\" was changed on disk by another program since it was read. Overwrite it with "
     "your edits (the version on disk is backed up first), reload it (your edits are discarded), "
     "or cancel?",
     "Plik \"%1\" został zmieniony na dysku przez inny program, odkąd go wczytano. Zapisać Twoje "
     "zmiany w miejsce tamtej wersji (zostanie ona najpierw zachowana wśród kopii zapasowych), "
     "wczytać tamtą wersję (Twoje zmiany przepadną) czy anulować?"},
    {"IniBusy",
     "The file \"%1\" is being written by another program; nothing was written. Try again in a "
     "moment.",
     "Plik \"%1\" jest właśnie zapisywany przez inny program; niczego nie zapisano. Spróbuj "
     "ponownie za chwilę."},
    {"IniChangedWhileWriting",
     "Another program changed the file \"%1\" while it was being written; nothing was written.",
     "Inny program zmienił plik \"%1\" w trakcie zapisu; niczego nie zapisano."},
    {"IniChangedBar",
     "The file \"%1\" was changed on disk by another program. Your edits are not saved.",
     "Plik \"%1\" został zmieniony na dysku przez inny program. Twoje zmiany nie są zapisane."},
    {"DiffOutOfDate", "The list is out of date: %1", "Lista jest nieaktualna: %1"},
    {"DiffHeader1", "*   File 1 -> File 2    * ", "*   Plik 1 -> Plik 2    * "},
    {"DiffHeader2", "*   File 2 -> File 1    * ", "*   Plik 2 -> Plik 1    * "},
    {"DiffUnsavedEdits", "Edits not saved are not in the list.",
     "Niezapisane zmiany nie są uwzględnione w liście."},
    {"IniMarkHidesSection",
     "The file \"%1\" begins with a UTF-8 byte-order mark (the bytes EF BB BF). The game reads it "
     "as part of the first line, so it does not see the section %2 nor its keys.",
     "Plik \"%1\" zaczyna się znacznikiem BOM UTF-8 (bajty EF BB BF). Gra czyta go jako część "
     "pierwszej linii, więc nie widzi sekcji %2 ani jej kluczy."},
    {"IniMarkFirstLine",
     "The file \"%1\" begins with a UTF-8 byte-order mark (the bytes EF BB BF), which the game "
     "reads as part of the first line.",
     "Plik \"%1\" zaczyna się znacznikiem BOM UTF-8 (bajty EF BB BF), który gra czyta jako część "
     "pierwszej linii."},
    {"IniReadAgain", "The file \"%1\" was changed on disk by another program and was read again.",
     "Plik \"%1\" został zmieniony na dysku przez inny program i wczytano go ponownie."},
    {"IniEditsNotKept", "Your edits could not be kept among the backups. %1",
     "Nie udało się zachować Twoich zmian wśród kopii zapasowych. %1"},
    {"IniReadAnyway", "Read the file anyway? Your edits are dropped.",
     "Wczytać plik mimo to? Twoje zmiany przepadną."},
    {"IniReadOnly", "The file \"%1\" is read-only. Save it anyway? It will stay read-only.",
     "Plik \"%1\" jest tylko do odczytu. Zapisać go mimo to? Pozostanie tylko do odczytu."},
    {"IniNoBackup", "No backup of the file could be made. %1",
     "Nie udało się utworzyć kopii zapasowej pliku. %1"},
    {"IniSaveWithoutBackup", "Save it without a backup?", "Zapisać go bez kopii zapasowej?"},
    {"KeyPanelSectionName", "A section: its name is below", "Sekcja: jej nazwa jest poniżej"},
    {"BackupKindUnsavedEdits", "unsaved edits", "niezapisane zmiany"},
    {"DifferenceFile1", "File 1: %1", "Plik 1: %1"},
    {"DifferenceFile2", "File 2: %1", "Plik 2: %1"},
    {"DifferenceTweak", "%1 → the tweak \"%2\" (what applying it would change)",
     "%1 → poprawka \"%2\" (co zmieni jej zastosowanie)"},
    {"BackupKindOldCopy", "an older copy (by its file name)", "starsza kopia (według nazwy pliku)"},
    {"NewDescription", "Key description - correct it or clear it",
     "Opis klucza - popraw lub wyczyść"},
    {"OtherDescriptionsShown",
     "Shown: the descriptions of %1. What you type is written into that file.",
     "Wyświetlane są opisy z pliku %1. To, co wpiszesz, zostanie zapisane w tym pliku."},
    {"DescriptionChangedElsewhere",
     "Another program changed the description of %1 before your text was written. The memo "
     "shows the table's text now; yours waits below. Nothing is written until you choose.",
     "Inny program zmienił opis klucza %1, zanim Twój tekst został zapisany. Pole opisu pokazuje "
     "teraz tekst z tabeli, a Twój czeka poniżej. Nic nie zostanie zapisane, dopóki nie "
     "wybierzesz."},
    {"DescriptionCtrlZ",
     "A description cannot contain the character 0x1A (Ctrl+Z): the memo file uses it to mark the "
     "end of a text.",
     "Opis nie może zawierać znaku 0x1A (Ctrl+Z): plik memo oznacza nim koniec tekstu."},
    {"DescriptionsNotMerged",
     "These descriptions were not merged: their text contains the character 0x1A (Ctrl+Z), which a "
     "description cannot store: %1",
     "Tych opisów nie dołączono: ich tekst zawiera znak 0x1A (Ctrl+Z), którego opis nie może "
     "przechować: %1"},

    // Description tables.
    {"TableMissing", "The table %1 does not exist.", "Tabela %1 nie istnieje."},
    {"TableDamaged", "The table %1 is damaged: %2.", "Tabela %1 jest uszkodzona: %2."},
    {"TableOpen", "Cannot open the table %1: %2", "Nie można otworzyć tabeli %1: %2"},
    {"TableNotDbase", "The file %1 is not a dBASE III table (version byte 0x%2).",
     "Plik %1 nie jest tabelą dBASE III (bajt wersji 0x%2)."},
    {"DamagedShortHeader", "the file is shorter than a table header",
     "plik jest krótszy niż nagłówek tabeli"},
    {"DamagedNoEndMark", "its field list has no end mark", "lista pól nie ma znacznika końca"},
    {"DamagedFieldListCut", "its field list is cut short", "lista pól jest urwana"},
    {"DamagedFieldNoName", "field %1 has no name", "pole %1 nie ma nazwy"},
    {"DamagedFieldType", "field %1 has the unknown type 0x%2", "pole %1 ma nieznany typ 0x%2"},
    {"DamagedFieldWidth", "field %1 has the width %2", "pole %1 ma szerokość %2"},
    {"DamagedNoFields", "it has no fields", "tabela nie ma pól"},
    {"DamagedHeaderLength", "its header length %1 does not match its %2 fields",
     "długość nagłówka %1 nie zgadza się z liczbą pól (%2)"},
    {"DamagedRecordLength", "its record length %1 does not match its fields, which need %2",
     "długość rekordu %1 nie zgadza się z polami, które wymagają %2"},
    {"DamagedRecordCount", "its header counts %1 records, but the file contains only %2",
     "nagłówek podaje %1 rekordów, a plik zawiera tylko %2"},
    {"DamagedRecordCountFewer", "its header counts %1 records, but the file contains fewer",
     "nagłówek podaje %1 rekordów, a plik zawiera mniej"},
    {"DamagedMemoPointer",
     "the memo of record %1 points to block %2, but the memo file %3 ends after %4 bytes; "
     "nothing was written",
     "memo rekordu %1 wskazuje blok %2, a plik memo %3 kończy się po %4 bajtach; niczego nie "
     "zapisano"},
    {"MemoMissing", "The memo file %1 of the table %2 is missing.",
     "Brak pliku memo %1 tabeli %2."},
    {"MemoOpen", "Cannot open the memo file %1: %2", "Nie można otworzyć pliku memo %1: %2"},
    {"MemoRead", "Cannot read the memo file %1: %2", "Nie można odczytać pliku memo %1: %2"},
    {"MemoWrite", "Cannot write the memo file %1: %2", "Nie można zapisać pliku memo %1: %2"},
    {"MemoFull", "The memo file %1 is full.", "Plik memo %1 jest pełny."},
    {"MemoNotBlockNumber",
     "The memo field %1 of record %2 in the table %3 contains \"%4\", not a block number.",
     "Pole memo %1 rekordu %2 w tabeli %3 zawiera \"%4\" zamiast numeru bloku."},
    {"MemoBeyondEnd",
     "The memo of record %1 in the table %2 points to block %3, beyond the end of the memo file "
     "%4.",
     "Memo rekordu %1 w tabeli %2 wskazuje blok %3, za końcem pliku memo %4."},
    {"TableNoRecord", "The table %1 has no record %2.", "Tabela %1 nie ma rekordu %2."},
    {"TableReadOnly", "The table %1 is read-only.", "Tabela %1 jest tylko do odczytu."},
    {"TableWrite", "Cannot write the table %1: %2", "Nie można zapisać tabeli %1: %2"},
    {"TableChanged",
     "The table %1 was changed by another program while it was open; open it again.",
     "Tabela %1 została zmieniona przez inny program, gdy była otwarta; otwórz ją ponownie."},
    {"TableBusy",
     "The table %1 is being written by another program; nothing was written. Try again in a "
     "moment.",
     "Tabela %1 jest właśnie zapisywana przez inny program; niczego nie zapisano. Spróbuj ponownie "
     "za chwilę."},
    {"TableBeingReplaced",
     "The table %1 is being replaced by another program; try again in a moment.",
     "Tabela %1 jest właśnie zastępowana przez inny program; spróbuj ponownie za chwilę."},
    {"TableReplaceUnfinished",
     "The table %1 was being replaced when its writer stopped, and the replacement cannot be "
     "finished: %2",
     "Tabela %1 była zastępowana, gdy jej zapis został przerwany, i nie można dokończyć "
     "zastąpienia: %2"},
    {"WritePartial", "only part of the data could be written",
     "udało się zapisać tylko część danych"},
    {"RecordChanged",
     "Another program changed the record of %1 in the table %2 after it was read, so this change "
     "was not written. The table has been read again.",
     "Inny program zmienił rekord %1 w tabeli %2 po jego odczytaniu, więc tej zmiany nie "
     "zapisano. Tabelę wczytano ponownie."},
    {"TableNoMemoField", "The table %1 has no memo field number %2.",
     "Tabela %1 nie ma pola memo numer %2."},
    {"RecordDoesNotFit", "A record of %1 bytes does not fit the table %2.",
     "Rekord o długości %1 bajtów nie pasuje do tabeli %2."},
    {"TableFull", "The table %1 is full.", "Tabela %1 jest pełna."},
    {"TableNotOpen", "The table %1 is not open.", "Tabela %1 nie jest otwarta."},
    {"TableNoField", "The table %1 has no field %2.", "Tabela %1 nie ma pola %2."},
    {"FieldIsMemo", "The field %1 of the table %2 is a memo field.",
     "Pole %1 tabeli %2 jest polem memo."},
    {"FieldIsNotMemo", "The field %1 of the table %2 is not a memo field.",
     "Pole %1 tabeli %2 nie jest polem memo."},
    {"TableNotEdited", "The table %1 is not being edited: cannot %2.",
     "Tabela %1 nie jest edytowana: nie można wykonać operacji %2."},
    {"IndexExpression", "The index expression \"%1\" is not supported.",
     "Wyrażenie indeksu \"%1\" nie jest obsługiwane."},
    {"TableNoIndex", "The table %1 has no index to search.",
     "Tabela %1 nie ma indeksu do wyszukiwania."},
    {"TableOpenNotReplaced", "The table %1 is open and cannot be replaced.",
     "Tabela %1 jest otwarta i nie można jej zastąpić."},

    // Description files: loading, merging, backups, saving under another name.
    {"NothingMerged", "Nothing was merged into the table %1: %2",
     "Niczego nie dołączono do tabeli %1: %2"},
    {"MergeReadOnly", "it is read-only.", "jest tylko do odczytu."},
    {"NoDescriptionTable",
     "The table %1 is not a description table: it lacks the character field KLUCZ or the memo "
     "field TEKST.",
     "Tabela %1 nie jest tabelą opisów: brak w niej pola znakowego KLUCZ lub pola memo TEKST."},
    {"BackupNoTable", "The table %1 does not exist, so no backup of it can be made.",
     "Tabela %1 nie istnieje, więc nie można wykonać jej kopii zapasowej."},
    {"BackupNoMemo",
     "The memo file %1 of the table %2 is missing, so no backup of the table can be made.",
     "Brak pliku memo %1 tabeli %2, więc nie można wykonać kopii zapasowej tabeli."},
    {"BackupFolder", "Cannot create the folder %1 for the backup of the table %2.",
     "Nie można utworzyć folderu %1 na kopię zapasową tabeli %2."},
    {"BackupsFull",
     "The folder %1 already contains the backups 1 to %2 of the table %3. Move some of them "
     "elsewhere so that a new one can be made; nothing was merged.",
     "Folder %1 zawiera już kopie zapasowe od 1 do %2 tabeli %3. Przenieś część z nich w inne "
     "miejsce, aby można było wykonać nową; niczego nie dołączono."},
    {"MergeIntoItself", "The table %1 cannot be merged into itself.",
     "Tabeli %1 nie można dołączyć do niej samej."},
    {"MergeFailed",
     "%1 Nothing was merged; the table is as it was, and its copy from before the merge is kept "
     "in %2 and %3.",
     "%1 Niczego nie dołączono; tabela jest taka jak była, a jej kopia sprzed dołączania jest "
     "zachowana w %2 i %3."},
    {"MergeCodePageUnknown",
     "the table %1 declares its code page with the byte %2, which the program does not know.",
     "tabela %1 podaje swoją stronę kodową bajtem %2, którego program nie zna."},
    {"MergeCodePageInvalid", "the text of %1 in the table %2 is not written in its code page %3.",
     "tekst klucza %1 w tabeli %2 nie jest zapisany w jej stronie kodowej %3."},
    {"MergeCodePageLacks",
     "the table %1 is written in the code page %2, and the text of %3 contains the character "
     "\"%4\", which windows-1250 lacks.",
     "tabela %1 jest zapisana w stronie kodowej %2, a tekst klucza %3 zawiera znak \"%4\", "
     "którego nie ma w stronie kodowej windows-1250."},
    {"MergeCounts", "Keys added: %1, descriptions extended: %2.",
     "Dodano kluczy: %1, uzupełniono opisów: %2."},
    {"MergeNothingToAdd",
     "Nothing to add: your descriptions already contain everything this file offers.",
     "Nie ma nic do dodania: Twoje opisy zawierają już wszystko, co podaje ten plik."},
    {"SaveAsReadTable",
     "The descriptions cannot be saved as %1: the program is reading that table, and the copy "
     "would destroy it. Choose another name.",
     "Opisów nie można zapisać jako %1: program czyta tę tabelę, a kopia by ją zniszczyła. "
     "Wybierz inną nazwę."},
    {"NoDescriptionFolder", "No description folder is set for the current game.",
     "Dla bieżącej gry nie ustalono katalogu opisów."},
    {"OwnDescriptionsShown",
     "The shown descriptions are your own; load another description file to merge it.",
     "Wyświetlane opisy są Twoimi opisami; wczytaj inny plik opisów, aby go dołączyć."},
    {"NoTableShown", "No description table is shown, so there is nothing to save.",
     "Nie jest wyświetlana żadna tabela opisów, więc nie ma czego zapisać."},

    // Games.
    {"GameNeedsName", "A game needs a name.", "Gra musi mieć nazwę."},
    {"GameNameIsFolder", "\"%1\" cannot be the name of a game: it names a folder.",
     "\"%1\" nie może być nazwą gry: to nazwa folderu."},
    {"GameNameCharacter",
     "The name of a game cannot contain the character %1: it becomes the name of the game's "
     "section and of its description file.",
     "Nazwa gry nie może zawierać znaku %1: staje się nazwą sekcji gry i jej pliku opisów."},
    {"GameNameWindowsCharacter",
     "The name of a game \"%1\" cannot contain the character %2: Windows cannot give that name to "
     "the game's description file.",
     "Nazwa gry \"%1\" nie może zawierać znaku %2: Windows nie nada takiej nazwy plikowi "
     "opisów gry."},
    {"GameNameTaken",
     "The game list already contains a game named \"%1\"; two games of one name would share one "
     "section of the game list file.",
     "Lista gier zawiera już grę o nazwie \"%1\"; dwie gry o tej samej nazwie dzieliłyby jedną "
     "sekcję pliku listy gier."},
    {"GameNeedsFolder", "A game needs a description folder.", "Gra musi mieć katalog opisów."},
    {"GameFolderNotPlain",
     "The description folder must be a plain folder name inside the program's folder: \"%1\" is "
     "not.",
     "Katalog opisów musi być zwykłą nazwą folderu wewnątrz folderu programu: \"%1\" nią nie "
     "jest."},
    {"GameFolderIsProgram",
     "The folder \"%1\" is the program's own and cannot contain a game's descriptions.",
     "Folder \"%1\" należy do programu i nie może przechowywać opisów gry."},
    {"GameTableExists",
     "The folder \"%1\" already contains a description table named \"%2\"; the game keeps its "
     "name.",
     "Folder \"%1\" zawiera już tabelę opisów o nazwie \"%2\"; gra zachowuje swoją nazwę."},
    {"GameTableRename", "Cannot rename the description table \"%1\".",
     "Nie można zmienić nazwy tabeli opisów \"%1\"."},
    {"GameMemoRename", "Cannot rename the memo file \"%1\".",
     "Nie można zmienić nazwy pliku memo \"%1\"."},
    {"GameSectionTaken",
     "The game \"%1\" is kept in the section \"%2\" of the game list file; two games would share "
     "it.",
     "Gra \"%1\" jest zapisana w sekcji \"%2\" pliku listy gier; dwie gry dzieliłyby tę sekcję."},
    {"GameFolderAdopt",
     "The folder \"%1\" already contains: %2. It contains no description table of the game \"%3\". "
     "Keep the game's descriptions in that folder?",
     "Folder \"%1\" zawiera już: %2. Nie ma w nim tabeli opisów gry \"%3\". Przechowywać "
     "opisy gry w tym folderze ?"},
    {"GameFolderKept", "The folder \"%1\" was kept: it still contains %2.",
     "Folder \"%1\" został zachowany: zawiera jeszcze %2."},
    {"GameReadsOtherIni",
     "The game reads \"%1\" (the setting bUseMyGamesDirectory in the Oblivion.ini of its install "
     "folder decides it), while the game list names \"%2\". Edit the file the game reads and "
     "correct the game list?",
     "Gra czyta plik \"%1\" (decyduje o tym ustawienie bUseMyGamesDirectory w pliku Oblivion.ini "
     "w folderze gry), a lista gier podaje \"%2\". Edytować plik, który czyta gra, i poprawić "
     "listę gier ?"},
    {"GameStartAddress", "The game could not be started: the address \"%1\" could not be opened.",
     "Nie można uruchomić gry: nie udało się otworzyć adresu \"%1\"."},
    {"GameStartProgram", "The game could not be started: the program \"%1\" could not be run.",
     "Nie można uruchomić gry: nie udało się uruchomić programu \"%1\"."},
    {"GameStartMissing", "The game could not be started: \"%1\" does not exist.",
     "Nie można uruchomić gry: \"%1\" nie istnieje."},
    {"GameListedPath", "In the game list: %1", "W liście gier: %1"},
    {"GameFoundPath", "Found: %1", "Znaleziono: %1"},
    {"GameListedNothing", "(nothing)", "(nic)"},
    {"NoGameRegistry", "The game's entry (%1) was looked for in the registry.",
     "Wpisu gry (%1) szukano w rejestrze."},
    {"NoGameNoPrefix",
     "No Wine prefix was found: $WINEPREFIX, Steam's Proton prefixes of the game "
     "(steamapps/compatdata/22330/pfx and 900883/pfx in every Steam library), the prefixes of "
     "Heroic, Lutris and Bottles, and ~/.wine were looked for.",
     "Nie znaleziono żadnego prefiksu Wine: szukano $WINEPREFIX, prefiksów Proton gry w Steam "
     "(steamapps/compatdata/22330/pfx i 900883/pfx w każdej bibliotece Steam), prefiksów "
     "Heroic, Lutris i Bottles oraz ~/.wine."},
    {"NoGamePrefixes", "The game's entry (%1) was looked for in these Wine prefixes:",
     "Wpisu gry (%1) szukano w tych prefiksach Wine:"},
    {"NoFileCaption", "(no file open)", "(nie wczytano pliku)"},
    {"NoGameInstallFolder", "Install folder: %1", "Folder gry: %1"},
    {"NoGameNoDocuments", "No documents folder was found, so no Oblivion.ini either.",
     "Nie znaleziono folderu dokumentów, a więc i pliku Oblivion.ini."},
    {"NoGameIniLookedFor", "Oblivion.ini was looked for in: %1",
     "Pliku Oblivion.ini szukano w: %1"},
    {"GameStartNoHeroicGame",
     "Heroic's settings name no game for the prefix \"%1\": start the game from Heroic.",
     "Ustawienia Heroic nie wskazują gry dla prefiksu \"%1\": uruchom grę z Heroic."},
    {"GameStartUnsafeValue",
     "\"%1\", read from the launcher's settings, cannot be passed to it safely: start the game "
     "from the launcher.",
     "\"%1\", odczytane z ustawień programu uruchamiającego, nie może być mu bezpiecznie "
     "przekazane: uruchom grę z tego programu."},
    {"GameNameDevice",
     "\"%1\" cannot be the name of a game: Windows reserves that name for a device.",
     "\"%1\" nie może być nazwą gry: Windows zastrzega tę nazwę dla urządzenia."},
    {"GameFolderDevice",
     "\"%1\" cannot be a description folder: Windows reserves that name for a device.",
     "\"%1\" nie może być katalogiem opisów: Windows zastrzega tę nazwę dla urządzenia."},
    {"GameFolderTrailingDot",
     "A description folder cannot end in a dot: Windows drops it, and \"%1\" would be the folder "
     "\"%2\" there.",
     "Nazwa katalogu opisów nie może kończyć się kropką: Windows ją pomija i \"%1\" byłby tam "
     "folderem \"%2\"."},
    {"GameSectionExists",
     "The game list file already contains a section named \"%1\"; the game keeps its name.",
     "Plik listy gier zawiera już sekcję o nazwie \"%1\"; gra zachowuje swoją nazwę."},
    {"GameEditTitle", "Edit a game in the menu", "Edycja gry w menu"},

    // A game's default INI file.
    {"DefaultIniNone",
     "The game has no default INI file: name it in the game's entry (Game, Edit).",
     "Gra nie ma domyślnego pliku INI: wskaż go w danych gry (Gra, Edytuj)."},
    {"DefaultIniMissing", "The default INI file \"%1\" does not exist.",
     "Domyślny plik INI \"%1\" nie istnieje."},
    {"DefaultIniNoKeyLine", "The selected line is not a key of a section.",
     "Zaznaczona linia nie jest kluczem sekcji."},
    {"DefaultIniNoKey", "The default INI file has no key \"%1\" in the section [%2].",
     "Domyślny plik INI nie ma klucza \"%1\" w sekcji [%2]."},
    {"DefaultValue", "default: %1", "domyślnie: %1"},
    {"DefaultValueEmpty", "(empty)", "(pusta)"},

    // A second start handing its file to the copy that runs.
    {"HandOverNoAnswer",
     "VELDR_INI is already running but is not responding: the file \"%1\" was not opened.",
     "Program VELDR_INI już działa, ale nie odpowiada: pliku \"%1\" nie otwarto."},
    {"HandOverRefused", "The running VELDR_INI did not open \"%1\": it is not an existing file.",
     "Działający program VELDR_INI nie otworzył \"%1\": to nie jest istniejący plik."},

    // Languages and translation files.
    {"LanguageNeedsCode", "A language needs a code.", "Język musi mieć skrót."},
    {"LanguageNeedsName", "A language needs a name.", "Język musi mieć nazwę."},
    {"LanguageCodeSemicolon",
     "The language's code cannot contain \";\", which separates the parts of its entry.",
     "Skrót języka nie może zawierać znaku \";\", który rozdziela części jego pozycji."},
    {"LanguageNameSemicolon",
     "The language's name cannot contain \";\", which separates the parts of its entry.",
     "Nazwa języka nie może zawierać znaku \";\", który rozdziela części jej pozycji."},
    {"LanguageCodeControl", "The language's code cannot contain a control character.",
     "Skrót języka nie może zawierać znaku sterującego."},
    {"LanguageNameControl", "The language's name cannot contain a control character.",
     "Nazwa języka nie może zawierać znaku sterującego."},
    {"LanguageEditTitle", "Edit a language", "Edycja wersji językowej"},
    {"TranslationMissing", "Cannot open file \"%1\". No such file.",
     "Nie można otworzyć pliku \"%1\". Nie ma takiego pliku"},
    {"TranslationNotRegular", "\"%1\" is not a regular file.", "\"%1\" nie jest zwykłym plikiem"},
    {"TranslationTooLarge", "\"%1\" is larger than %2 bytes, too large for a translation file.",
     "\"%1\" ma ponad %2 bajtów, więcej niż jakikolwiek plik tłumaczenia"},
    {"TranslationRead", "Cannot read file \"%1\".", "Nie można odczytać pliku \"%1\""},
    {"XmlNul", "The file contains a NUL character, which XML does not allow.",
     "Plik zawiera znak NUL, którego nie zawiera żaden plik XML."},
    {"XmlEncodingUnknown", "The file declares the encoding \"%1\", which this system cannot read.",
     "Plik podaje kodowanie \"%1\", którego ten system nie potrafi odczytać."},
    {"XmlNotValidText", "The file is not valid %1 text.", "Plik nie jest poprawnym tekstem %1."},
    {"XmlCharacterInFile",
     "The text contains the character %1 (%2), which cannot be written into the file. Nothing was "
     "written.",
     "Tekst zawiera znak %1 (%2), którego nie można zapisać w pliku. Niczego nie zapisano."},
    {"XmlCharacter", "The text contains the character %1, which cannot be written.",
     "Tekst zawiera znak %1, którego nie można zapisać."},
    {"XmlEncodingNotWritten", "This system cannot write the encoding \"%1\".",
     "Ten system nie potrafi zapisać kodowania \"%1\"."},
    {"XmlCharacterEncoding",
     "The character \"%1\" (%2) cannot be written in the file's encoding %3. Nothing was written.",
     "Znaku \"%1\" (%2) nie można zapisać w kodowaniu pliku %3. Niczego nie zapisano."},
    {"XmlNotUnchanged",
     "The text cannot be written unchanged in the file's encoding %1. Nothing was written.",
     "Tekstu nie można zapisać bez zmian w kodowaniu pliku %1. Niczego nie zapisano."},
    // INI tweaks.
    {"TweakBadLine", "The file \"%1\" is no INI tweak: the line \"%2\" %3",
     "Plik \"%1\" nie jest poprawką INI: linia \"%2\" %3"},
    {"TweakLineBeforeSection", "stands before the first section.", "stoi przed pierwszą sekcją."},
    {"TweakNoSetting", "is no setting: a setting is key=value or ;-key.",
     "nie jest ustawieniem: ustawienie to klucz=wartość albo ;-klucz."},
    {"TweakEmpty", "The file \"%1\" is no INI tweak: it holds no setting.",
     "Plik \"%1\" nie jest poprawką INI: nie zawiera żadnego ustawienia."},
    {"TweakRecordDamaged", "The record of an applied tweak \"%1\" is damaged.",
     "Zapis zastosowanej poprawki \"%1\" jest uszkodzony."},
    {"TweakFileDelete", "Cannot delete file \"%1\".", "Nie można usunąć pliku \"%1\"."},
    {"TweakStateApplied", "applied", "zastosowana"},
    {"TweakStatePartly", "partly applied (%1 of %2)", "zastosowana częściowo (%1 z %2)"},
    {"TweakStateNotApplied", "not applied", "niezastosowana"},
    {"TweakSettingRemoved", "would be removed", "zostanie usunięty"},
    {"TweakSettingDiffers", "other value", "inna wartość"},
    {"TweakSettingNoKey", "no such key", "brak klucza"},
    {"TweakSettingNoSection", "no such section", "brak sekcji"},
    {"TweakColumnTweak", "Tweak", "Poprawka"},
    {"TweakColumnState", "State", "Stan"},
    {"TweakColumnMissing", "Missing keys", "Brakujące klucze"},
    {"TweakNotATweak", "not a tweak", "błędny plik"},
    {"TweakForFile", "for the file %1", "dla pliku %1"},
    {"TweakColumnSection", "Section", "Sekcja"},
    {"TweakColumnKey", "Key", "Klucz"},
    {"TweakColumnValue", "Tweak's value", "Wartość poprawki"},
    {"TweakColumnFileValue", "File's value", "Wartość w pliku"},
    {"TweakOtherFile", "The tweak \"%1\" is for the file %2, not for \"%3\"; nothing was changed.",
     "Poprawka \"%1\" jest dla pliku %2, nie dla \"%3\"; niczego nie zmieniono."},
    {"TweakNothingToUndo", "The file shows nothing of the tweak \"%1\" to take back.",
     "Plik nie zawiera niczego z poprawki \"%1\", co można by cofnąć."},
    {"TweakKeptEdits",
     "%1 of the tweak's settings were changed after it was applied; they keep their values.",
     "Ustawień poprawki zmienionych po jej zastosowaniu: %1; zachowują swoje wartości."},
    {"TweakSaveTitle", "Save the INI tweak", "Zapisz poprawkę INI"},
    {"TweakDefaultName", "My tweak", "Moja poprawka"},
};

// The state shared by the lookups. Both maps hold positions in kEntries, and the same position
// addresses the active text, so the three members agree only as long as active has exactly one
// string per entry in table order. An entry can be inserted anywhere in kEntries, since the
// positions are worked out anew at each program start and are not stored elsewhere here.
struct Catalogue {
  // Keyed by the built-in English text, placeholders included. It is filled once and stays as it
  // is when the language changes or a text is replaced, so callers go on asking with the same
  // English wording whatever is shown.
  QHash<QString, qsizetype> byEnglish;
  // Keyed by the entry's id, for callers that name an entry rather than quote it. The match is
  // exact and case-sensitive: "FileOpen" is found, "fileopen" is not.
  QHash<QString, qsizetype> byId;
  // The only member that changes after construction: use() refills it as a whole, replace()
  // overwrites one element. Both keep its length equal to that of kEntries, which is what lets
  // text() index it without a range check of its own.
  QStringList active; // index = entry

  // Reads kEntries, so the first call of catalogue() has to come after that table is constructed.
  // A static object in another source file that asked for a text in its own constructor could run
  // earlier, as the language sets no order between source files.
  Catalogue() {
    for (qsizetype i = 0; i < kEntries.size(); ++i) {
      // insert() overwrites the value of a key already there. If two entries had the same English
      // text, the later one would win, and the Polish text and any replacement of the earlier one
      // could not be reached through text(). Each English wording therefore has to be unique in
      // the table.
      byEnglish.insert(QString::fromUtf8(kEntries[i].english), i);
      // An id used twice would likewise lead to the later entry only, so ids must be unique too.
      // They are decoded as Latin-1, which suits the plain ASCII names of the table; the texts
      // need UTF-8.
      byId.insert(QString::fromLatin1(kEntries[i].id), i);
    }
    // Fills active before anyone can see the catalogue. Without it the maps would give positions
    // into an empty list, and a text() call made before the first language choice would index out
    // of range. English is thus the language until use() is called.
    use(ErrorText::Language::English);
  }

  // Rebuilds every active text from the built-in table, which also discards whatever replace() had
  // put there. Calling it again with the language already in force is therefore not without
  // effect: it restores the built-in wording.
  void use(ErrorText::Language language) {
    // The loop below appends, so the old texts must go first. With a table of 3 entries, a second
    // call without this line would leave 6 strings, and positions 0 to 2 would still give the
    // previous language.
    active.clear();
    // Appends one string per entry in table order, which makes the position in active equal to the
    // position stored in the maps. Leaving out an entry here, say one with no translation, would
    // shift all later texts by one. Any language value other than English selects the Polish
    // column.
    for (const Entry &entry : kEntries)
      active << QString::fromUtf8(language == ErrorText::Language::English ? entry.english
                                                                           : entry.polish);
  }
};

// The single way to the shared state; the public functions that look up or change texts go through
// it. It hands out a modifiable reference, so a change made by use() or replace() is seen by the
// next text() call anywhere in the program.
Catalogue &catalogue() {
  // Constructed on the first call, and C++ lets only one thread do that while others wait. This
  // covers the construction alone: later changes to active take no lock, so use() and replace()
  // must not overlap with lookups on another thread.
  static Catalogue instance;
  return instance;
}

} // namespace

// Gives the built-in table itself, with both languages side by side. Neither the chosen language
// nor a replacement shows up here; the wording in force comes from text(). The reference is to a
// constant that lives until the program ends, so a caller may keep it while the program runs.
const QList<Entry> &ErrorText::entries() {
  return kEntries;
}

// Expects the pattern as it stands in the table, before any value is filled in. "Cannot open file
// \"%1\". %2" is found, while the same sentence with a file name already in place of %1 is not.
// The result still carries its placeholders, and the caller fills them afterwards. It is returned
// by value, so a string obtained earlier keeps its old wording when the language changes.
QString ErrorText::text(const QString &english) {
  const Catalogue &all = catalogue();
  // The whole text must match, down to blanks and the final full stop. Fragments such as "it has
  // no fields" are entries of their own: one that goes into the %2 of a longer text has to be
  // looked up separately before it is inserted, or it stays English.
  const auto found = all.byEnglish.constFind(english);
  // A miss does not stop the message. The warning names the wording that has no entry, for
  // instance after an edit in only one of the two places, and the caller gets its own English back
  // with the placeholders still in it, so filling them in works as usual.
  if (found == all.byEnglish.constEnd()) {
    qWarning("ErrorText: no entry for \"%s\"", qUtf8Printable(english));
    return english;
  }
  // The map gives the position and active gives the wording. The first entry, FileOpen, has
  // position 0, so its English text leads to active[0]: the English sentence at start, the Polish
  // one after a switch, or the replacement if one was accepted since.
  return all.active[*found];
}

// Decodes as UTF-8, just as the constructor does for its keys, and the two must stay alike. The
// English text of DifferenceTweak contains an arrow that takes three bytes in UTF-8; read as
// Latin-1 it would become three characters and the lookup would miss.
QString ErrorText::text(const char *english) {
  return text(QString::fromUtf8(english));
}

// Affects lookups made from now on. Texts already placed in a window or kept in a string are not
// touched, so whoever shows them has to ask for them again. Replacements meant for the new
// language have to be applied after this call.
void ErrorText::use(Language language) {
  catalogue().use(language);
}

// Tells only whether the id is in the table, not whether a given text would be accepted for it;
// refusal() answers that. An empty id gives false, as no entry has one. The view is turned into a
// QString because that is the key type of the map.
bool ErrorText::isKnownId(QStringView id) {
  return catalogue().byId.contains(id.toString());
}

// Collects the numbers of the %1-style places that QString::arg() fills, each once and in
// ascending order. "%2 in %1, again %2" gives 1 and 2. Since order and repetition drop out, a
// translation may move or repeat a placeholder and still compare equal to the English text.
QList<int> ErrorText::placeholders(const QString &text) {
  QList<int> found;
  // A placeholder needs at least one character after the percent sign, so the loop stops one short
  // of the end and text[i + 1] always exists. For an empty text, 0 + 1 < 0 is false and the result
  // is an empty list.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    // A percent sign counts only with a digit directly behind it. "100 % 1" has none, and "%%1"
    // gives 1, found at the second sign. The localized form %L1 is not counted, so a replacement
    // that uses it in place of %1 is refused as lacking that placeholder.
    if (text[i] != u'%' || !text[i + 1].isDigit())
      continue;
    int number = text[i + 1].digitValue();
    // Takes a second digit if there is one, as QString::arg() does for its numbers 1 to 99. "%12"
    // is 1 * 10 + 2 = 12, not placeholder 1 followed by a 2, and "%123" is 12 followed by a plain
    // 3. The length check covers a text that ends right after the first digit. A translator who
    // wants a digit straight after %1 therefore gets another placeholder.
    if (i + 2 < text.size() && text[i + 2].isDigit())
      number = number * 10 + text[i + 2].digitValue();
    // Zero is left out, since placeholders are numbered from 1: "%0" and "%00" add nothing, while
    // "%05" counts as 5. The contains() test keeps a repeated placeholder from being listed twice,
    // which would make the comparison in refusal() fail.
    if (number > 0 && !found.contains(number))
      found << number;
  }
  // Needed because refusal() compares two lists element by element. A replacement reading "%2: %1"
  // yields 2, 1 in order of appearance and would differ from the English 1, 2 without the sort.
  std::sort(found.begin(), found.end());
  return found;
}

// Returns an empty string when the replacement can be used, otherwise a short reason in English.
// The reasons are not entries of the table and do not follow the chosen language. Nothing is
// changed here, so a caller can ask first and report the reason, which replace() itself reduces to
// false.
QString ErrorText::refusal(QStringView id, const QString &replacement) {
  const auto found = catalogue().byId.constFind(id.toString());
  // An unknown id must give a non-empty reason, because replace() relies on this answer alone
  // before it writes.
  if (found == catalogue().byId.constEnd())
    return QStringLiteral("no error text of that name");
  // The yardstick is the built-in English text, whichever language or replacement is in force.
  // Code that fills a message passes values to match that wording, so a text with fewer or other
  // placeholders would lose a value or show a bare %3 to the user.
  const QList<int> wanted = placeholders(QString::fromUtf8(kEntries[*found].english));
  // Only the set of numbers has to match; the wording is not judged. For FileRead the set is 1 and
  // 2: "%2 (%1)" passes, "Problem with %1" does not. An entry without placeholders, such as
  // LineFeed, accepts an empty replacement as well, and text() then returns an empty string for
  // it.
  if (placeholders(replacement) == wanted)
    return QString();
  QStringList names;
  // Turns the numbers back into the form the translator has to type. As wanted is sorted, the
  // reason lists them in ascending order: for FilePutBack it names %1, %2, %3.
  for (const int n : wanted)
    names << QLatin1Char('%') + QString::number(n);
  // The inserted list itself contains percent signs and digits. This works because arg() is called
  // once and does not scan what it has just inserted. A second arg() on the result would take the
  // %1 of the list for a place to fill. The first branch serves entries without placeholders,
  // where the list would be empty: a replacement "at %1" for LineFeed ends there.
  return names.isEmpty() ? QStringLiteral("the text takes no placeholders")
                         : QStringLiteral("the text must hold the placeholders %1")
                               .arg(names.join(QStringLiteral(", ")));
}

// Puts a new wording in force for one entry until the next use(). On false nothing has changed and
// the previous text stays. Replacing the same entry again simply overwrites the earlier
// replacement, as the check is made against the built-in English text and not against the active
// one.
bool ErrorText::replace(QStringView id, const QString &replacement) {
  // Has to come before the write below. It rejects a text whose placeholders differ, and it is
  // also the only test that the id exists.
  if (!refusal(id, replacement).isEmpty())
    return false;
  Catalogue &all = catalogue();
  // value() gives 0 for an id that is not in the map, which is the position of FileOpen, so
  // without the check above a mistyped id would overwrite that message. Only active is written,
  // not the key in byEnglish: after LineFeed is replaced by "LF", callers still ask for "line
  // feed" and receive "LF".
  all.active[all.byId.value(id.toString())] = replacement;
  return true;
}
