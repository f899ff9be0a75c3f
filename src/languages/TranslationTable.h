#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// What a translation file may change, window by window and control by control. A translation
// sets texts (captions, titles), hints and, for controls placed by coordinates, their simple
// geometry; nothing else. Every control a file may address is listed here under its objectName,
// with its kind, and the kind decides which properties may be set: this is the one place that
// says what a translation may touch. The reader refuses everything else, and the applier checks
// here again before it sets anything.
namespace TranslationTable {

enum class Kind {
  Window,      // a window: its title and its hint
  Label,       // a caption
  Button,      // a push, tool or picture button
  CheckBox,    //
  Menu,        // a sub-menu with a caption of its own
  Action,      // a menu item, or a command shown as a button
  MenuHolder,  // a menu bar or a pop-up menu: only its items carry texts
  Panel,       // a container; a hint at most
  EditField,   // what the user edits or reads as data (a field, the memo, the tree, a list)
  ProgramText, // a label or button whose text the program writes (a path, a code, a reason)
  Picture,     //
  TextEditor,  // the translation file editor: nothing of it is set by a file
  Strings,     // a texts component, not a control: the message table (OpisyDialog) or the
               // error texts (ErrorTexts)
};

enum class Property { Caption, Hint, Title, Left, Top, Width, Height };

struct Control {
  QString name; // the objectName
  Kind kind;
  // Placed by coordinates rather than by a layout: Left, Top, Width and Height may be set.
  bool placed = false;
  // The size of the panel or window a placed control lies in, as the program builds it; 0 where
  // that size follows the main window's.
  int areaWidth = 0;
  int areaHeight = 0;
};

struct Window {
  QString name; // the window's objectName
  QList<Control> controls;
};

// The windows, in the order of creation.
const QList<Window> &windows();

// Lookups by name, ignoring the case of ASCII letters; null when there is no such window or
// control.
const Window *findWindow(QStringView name);
const Control *findControl(const Window &window, QStringView name);
// The window itself as a control of kind Window, for the attributes of a window's element.
Control windowItself(const Window &window);

// A property name ignoring the case of ASCII letters; nothing for a name translations do not set.
std::optional<Property> property(QStringView name);
QString propertyName(Property property);

// Why `text` cannot replace the error text named `id` (an item of ErrorTexts), or an empty text
// when it can: the id must name an error text, and the text must keep its placeholders.
QString errorTextRefusal(QStringView id, const QString &text);

// Why `attribute` cannot be set on the control, or an empty text when it can.
QString refusal(const Control &control, QStringView attribute);
bool allows(const Control &control, Property property);

// The range Left, Top, Width and Height are clamped to.
constexpr int kMinCoordinate = 0;
constexpr int kMaxCoordinate = 4000;
// A width or height below this cannot show any control usably; where a translation gives one,
// the control keeps the size it needs.
constexpr int kMinUsableSize = 8;
// The longest caption or title, and the longest hint, a translation sets; a longer text is cut.
constexpr qsizetype kMaxCaptionLength = 200;
constexpr qsizetype kMaxHintLength = 4000;

// The longest text of the property, or 0 for a property that is no text.
qsizetype maxLength(Property property);
// The text cut to the property's longest length, never inside a surrogate pair.
QString capped(const QString &text, Property property);

// The first piece of `text` that a rich-text widget would take for mark-up (a tag such as
// "<img src=...>" or "</a>", a comment), or an empty text. Such texts are always shown as plain
// text; the piece is named where a file is checked.
QString markup(const QString &text);

// Why the value of a geometry property cannot be applied as it stands to a placed control (too
// small to use, or reaching outside the control's area), or an empty text.
QString geometryNote(const Control &control, Property property, int value);

} // namespace TranslationTable
