#pragma once

#include "compare/IniCompare.h"
#include "ini/IniTree.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// INI tweaks: small INI files of a few settings that players share ("no intro movies", "more
// grass distance"), applied to a game's INI file in one step.
//
// A tweak file is plain INI, read through the editor's own loader (any bytes, any line ends):
// "[Section]" lines, "key=value" lines under them, and ";-key" to take a key out of the file.
// Other lines beginning with ";" or "//" are comments; the comments before the first section
// describe the tweak, "; pl: …" and "; en: …" in one language each. A name ending in a bracket,
// "Grass, Fade 4k-5k [Oblivion].ini", says which file the tweak is for (Oblivion.ini); a tweak
// without one fits any file.
//
// Names are found in the document as the profile functions find them (IniKeys): blanks around a
// name trimmed, ASCII letter case ignored, the first section line of a name and the first key of
// a name in it, which is the one the game reads. Values are compared as the bytes the key panel
// shows (IniKeys::valueSpan): "1.0" and "1.0000", "True" and "TRUE" are other values, and applying
// writes the tweak's own bytes.
namespace IniTweaks {

// One setting of a tweak.
struct Setting {
  QByteArray section;  // the section's name, without its brackets, blanks trimmed
  QByteArray key;      // the key's name, blanks trimmed
  QByteArray value;    // the value's bytes; empty for a removal
  bool remove = false; // ";-key": the key goes from the file
};

struct Tweak {
  QString path;
  QString fileName;        // "Grass, Fade 4k-5k [Oblivion].ini"
  QString title;           // "Grass, Fade 4k-5k"
  QString target;          // "Oblivion"; empty when the name has no bracket
  QString polish, english; // the one-line descriptions (either may be empty)
  QList<Setting> settings; // in file order; a key given twice counts in its first place

  // The description in the language asked for, the other one when that is missing.
  QString description(bool english) const;
};

// The bracket of a tweak file's name: "Oblivion" for "No intro [Oblivion].ini"; empty for none.
QString targetOf(const QString &fileName);
// Whether the tweak is meant for the INI file at that path: no target, or a target that is the
// file's name with or without its extension (ASCII letter case ignored).
bool fitsFile(const Tweak &tweak, const QString &iniPath);

// Reads a tweak file. A file that cannot be read, or that is no tweak (a line outside the sections
// or one in them that is no setting, a name that could not be found again, no setting at all),
// throws VeldrError naming the file and the line.
Tweak read(const QString &path);
// The same over the bytes of a file named `name`.
Tweak parse(QByteArrayView bytes, const QString &name);

// What the document holds of one setting.
enum class State {
  Applied,        // the key has the tweak's value (for a removal: the key is not there)
  Differs,        // the key has another value (for a removal: the key is there)
  Missing,        // the section is there, the key is not
  SectionMissing, // not even the section is there
};

struct SettingState {
  State state = State::Missing;
  QByteArray current; // the document's value of the key, when it has the key
};

enum class Overall { Applied, Partly, NotApplied };

struct Status {
  QList<SettingState> settings; // one per Tweak::settings, in order
  Overall overall = Overall::NotApplied;
  int applied = 0;
  // The keys the document lacks (their sections too, or not): "Display/iSize W".
  QStringList missingKeys;
};

Status status(const IniTree &document, const Tweak &tweak);

// One change that applying made, with what the document held before, so that it can be taken
// back later (after a save and a restart too).
struct Change {
  enum class Kind {
    Value,        // a key's value was replaced: before -> after
    AddedKey,     // a missing key was added with the value `after`
    AddedSection, // a missing section was added (its keys follow as AddedKey)
    Removed,      // a key's line `before` was taken out; it stood at `row` in its section
  };
  Kind kind = Kind::Value;
  QByteArray section, key;
  QByteArray before, after;
  int row = -1;

  bool operator==(const Change &) const = default;
};

// Gives the document the tweak's settings through the tree's operations (so a Recording around
// the call makes them one step): a value is replaced in place, the rest of its line kept byte for
// byte; a missing key goes after the last line of its section, a missing section with its keys at
// the end of the file; a removal takes out every line of that key in the section. Returns what it
// changed, in order; nothing for a tweak that is applied already.
QList<Change> apply(IniTree &document, const Tweak &tweak);

// Whether the document still shows some of the changes: a key with the value the tweak gave it,
// a removed key still gone.
bool isShown(const IniTree &document, const QList<Change> &changes);

// Takes the changes back, last first: a value the tweak set gets the value from before, an added
// key goes (and a section added for the tweak once it holds no line), a removed line comes back
// to its place. A key the user changed since keeps what the user gave it; the result counts such
// keys.
int revert(IniTree &document, const QList<Change> &changes);

// What applying the tweak would change, as the rows of the difference list (the document is
// "Plik 1", the tweak "Plik 2"): under the first header every key whose value would change (the
// document's value, then the tweak's) and every key a removal would take out; under the second
// every key the tweak would add.
IniCompare::Result preview(const IniTree &document, const Tweak &tweak);

// A tweak file of the settings, grouped by their sections in the order they come, CR LF line ends;
// the description goes first as comment lines.
QByteArray write(const QList<Setting> &settings, const QByteArray &description = {});

// The settings of the document's lines: a key line gives its key, a section line every key line
// under it; a line given twice counts once. Commented lines and other lines give none.
QList<Setting> settingsOf(const IniTree &document, const QList<IniNode> &lines);

// The folders the tweaks that ship with the program are kept in, one subfolder per game, in
// order: "tweaks" beside the executable (a build, portable use) and share/veldr-ini/tweaks of an
// installation.
QStringList shippedFolders(const QString &executableDir);

// A tweak file found in a folder.
struct Found {
  QString path;
  bool shipped = false;
};

// The tweak files (names ending in ".ini", any letter case) of the user's folder, then those of
// the shipped folders that the user's folder has no file of that name for, each folder's files in
// the order of their names.
QList<Found> findTweaks(const QString &userFolder, const QStringList &shippedFolders);

} // namespace IniTweaks
