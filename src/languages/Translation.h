#pragma once

#include "languages/TranslationTable.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// A translation file: an XML document whose root element stands for the application (any name,
// its attributes are the file's own description) and whose child elements are the windows,
// "FOblivionMain", "AboutBox", "ZAnulujClose", "FNowaGra" and "FVerLanguage", named in any
// letter case. Inside a window's element, elements name the window's controls by objectName (in
// any letter case, and at any depth: a control's element may hold others of the same window),
// and their attributes set that control's properties:
//
//   <Lang Code="ENU" Name="English">
//     <FOblivionMain Caption="Game configuration file: ">
//       <Gra1 Caption="Game" Hint="Choose the game"><Add1 Caption="Add"/></Gra1>
//       <OpisyDialog><Item Name="xxx" Value="xxx\nFile not saved !\n...\n?\n"/></OpisyDialog>
//     </FOblivionMain>
//   </Lang>
//
// Caption, Title and Hint are texts, and their first "\n" (backslash and n) becomes a line break
// (CR LF); a caption or title holds at most 200 characters, a hint 4,000, and every text is shown
// as plain text, never as mark-up. Left, Top, Width and Height are whole numbers, kept within
// 0..4000; the applier keeps each control at least the size it needs and inside its area. The item
// of OpisyDialog named "xxx" gives the whole message table as one text, every "\n" a line break.
// The items of ErrorTexts, beside it, replace the error texts by their ids, keeping each text's
// placeholders:
//
//       <ErrorTexts><Item Name="FileOpen" Value="Cannot open file &quot;%1&quot;.
//       %2"/></ErrorTexts>
//
// What a file may set is decided by TranslationTable; everything else is refused and listed.
//
// Files come from anywhere, so reading is guarded: at most 4 MB, only a regular file, a
// document type declaration (and with it every entity but the five predefined ones) refused,
// at most 64 nested elements.

struct TranslationAssignment {
  QString window;  // the window's objectName
  QString control; // the control's objectName; empty for the window itself
  TranslationTable::Property property = TranslationTable::Property::Caption;
  QString text;   // Caption, Title, Hint
  int number = 0; // Left, Top, Width, Height
  qint64 line = 0;
  bool operator==(const TranslationAssignment &) const = default;
};

// An attribute or element that sets nothing: refused by the table or matching nothing.
struct TranslationRefusal {
  qint64 line = 0;
  QString window;    // as the table names it, or as the file wrote it when there is none
  QString control;   // likewise; empty for the window itself
  QString attribute; // empty when the element as a whole matches nothing
  QString reason;
  bool operator==(const TranslationRefusal &) const = default;
};

// An error text the file replaces.
struct TranslationErrorText {
  QString id;
  QString text;
  qint64 line = 0;
  bool operator==(const TranslationErrorText &) const = default;
};

struct TranslationFile {
  // The root element's Code and Name: the language the file describes itself as.
  QString code;
  QString name;
  QList<TranslationAssignment> assignments; // in the file's order
  // The text of the message table (the item "xxx"), when the file gives one.
  std::optional<QString> messagesText;
  qint64 messagesLine = 0;
  QList<TranslationErrorText> errorTexts; // in the file's order
  QList<TranslationRefusal> refusals;
  // What is applied otherwise than the file wrote it, or shown otherwise than its author may
  // expect: a number clamped to its range, a size too small to use or reaching outside the
  // control's area (the applier keeps the control usable and inside), a text cut at its length,
  // mark-up (shown as plain text). The fields say where, as for a refusal.
  QList<TranslationRefusal> notes;
  // False when the file is no well-formed XML (or cannot be decoded, or goes past a limit):
  // reading stopped at the fault, and what came before it is kept.
  bool complete = true;
  QString fault;
  qint64 faultLine = 0;
  bool operator==(const TranslationFile &) const = default;
};

namespace Translation {

constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
constexpr int kMaxDepth = 64;

// Reads a translation file's bytes, decoded by XmlText (byte-order mark, XML declaration, else
// windows-1250). Never throws: faults are told by `complete` and `fault`.
TranslationFile read(QByteArrayView bytes);

// Reads the file at `path`. A path that names no regular file (missing, a folder, a FIFO, a
// device), a file larger than kMaxFileSize, or one that cannot be read throws VeldrError; the
// file is checked before it is opened, so nothing blocks.
TranslationFile readFile(const QString &path);

} // namespace Translation
