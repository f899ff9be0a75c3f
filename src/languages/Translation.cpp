/*
 * Turns the bytes of a translation file into a TranslationFile. The decoded text is streamed
 * through Reader, whose stack of levels tells what the next element stands for, while
 * TranslationTable decides which windows, controls and attributes exist and may be set. What is
 * accepted lands in the assignments, the error texts or the message table; what is not becomes a
 * refusal, and an accepted value that was altered or may surprise also gets a note. A fault ends
 * the reading but keeps what came before it. read reports faults in its result, whereas readFile
 * throws for a path it cannot use and hands the bytes to read.
 */
#include "Translation.h"

#include "languages/XmlText.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/WineRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// The captions that stand before or above a field in the game dialog and the translation
// editor: those windows grow for a longer caption, but past about 1024 pixels they no longer fit
// a small screen. The room is in characters of about 8 pixels (the windows' bold 16-pixel
// serif), after the caption's place, the field's least width and the window's margins.
struct CaptionRoom {
  const char *window;
  const char *control;
  int characters;
};
// Rows are matched on window and control together: Label1 and Label2 are also names in
// ZAnulujClose, which has no limit here.
constexpr CaptionRoom kCaptionRooms[] = {
    {"FNowaGra", "LNowaNameGame", 100},   {"FNowaGra", "LNowaSubKatalog", 100},
    {"FNowaGra", "LNowaProducent", 100},  {"FNowaGra", "LNowaSciezkaEXE", 120},
    {"FNowaGra", "LNowaSciezkaINI", 120}, {"FNowaGra", "LNowaDomyslnyINI", 120},
    {"FNowaGra", "LNowaSciezkaICO", 120}, {"FVerLanguage", "Label1", 60},
    {"FVerLanguage", "Label2", 60},       {"FVerLanguage", "Label3", 80},
};

// How many characters a caption has room for; 0 for a caption without such a limit.
int captionRoom(const QString &window, const QString &control) {
  for (const CaptionRoom &room : kCaptionRooms)
    if (window.compare(QLatin1String(room.window), Qt::CaseInsensitive) == 0 &&
        control.compare(QLatin1String(room.control), Qt::CaseInsensitive) == 0)
      return room.characters;
  return 0;
}

using TranslationTable::Control;
using TranslationTable::Kind;
using TranslationTable::Property;
using TranslationTable::Window;

// No entity is declared in a translation file (the document type declaration is refused), so
// nothing should expand at all; the limit stays as a second guard.
constexpr int kEntityExpansionLimit = 256;

// Two characters, like the escape it replaces, so the replacement leaves a text's length unchanged
// and the later length check counts the same number.
const QString kLineBreak = QStringLiteral("\r\n");
// A backslash and an n, not a real line feed: XML normalises a literal line break inside an
// attribute value to a space, so one typed into the file would be lost.
const QString kEscapedBreak = QStringLiteral("\\n");

// Later escapes stay as they are: A\nB\nC becomes A, a line break, then B\nC on the second line.
QString firstLineBreak(QString text) {
  const qsizetype at = text.indexOf(kEscapedBreak);
  if (at >= 0)
    text.replace(at, kEscapedBreak.size(), kLineBreak);
  return text;
}

QString everyLineBreak(QString text) {
  return text.replace(kEscapedBreak, kLineBreak);
}

// Works by exclusion, so a property added to the enum counts as a number here until it is named;
// isGeometry in TranslationTable.cpp lists the four geometry properties instead, and the two must
// agree.
bool isGeometry(Property property) {
  return property != Property::Caption && property != Property::Hint && property != Property::Title;
}

bool sameName(QStringView a, QStringView b) {
  return a.size() == b.size() && Ascii::upper(a.toString()) == Ascii::upper(b.toString());
}

// Works through one document. Each start tag it handles pushes exactly one level on m_frames and
// each end tag pops one, so the last level describes the parent of the element being read, and
// start decides by that parent what the element means.
class Reader {
public:
  explicit Reader(TranslationFile &result) : m_result(result) {}

  void run(const QString &text) {
    QXmlStreamReader xml(text);
    // Names are taken as written, prefixes included: no namespace is declared or needed.
    xml.setNamespaceProcessing(false);
    xml.setEntityExpansionLimit(kEntityExpansionLimit);
    // atEnd also becomes true on an error, so malformed XML leaves the loop and is told apart by
    // hasError below.
    while (!xml.atEnd()) {
      switch (xml.readNext()) {
      case QXmlStreamReader::DTD:
        stop(xml, QStringLiteral("the file contains a document type declaration, which translation "
                                 "files do not use"));
        return;
      case QXmlStreamReader::EntityReference:
        stop(xml, QStringLiteral("the entity \"%1\" is not declared").arg(xml.name()));
        return;
      case QXmlStreamReader::StartElement:
        // The stack holds the open elements, root included: with 64 open, a 65th stops the reading
        // before it is pushed.
        if (m_frames.size() >= Translation::kMaxDepth) {
          stop(xml,
               QStringLiteral("elements are nested more than %1 deep").arg(Translation::kMaxDepth));
          return;
        }
        start(xml);
        break;
      case QXmlStreamReader::EndElement:
        if (!m_frames.isEmpty())
          m_frames.removeLast();
        break;
      default:
        break;
      }
    }
    if (xml.hasError())
      stop(xml, xml.errorString());
  }

private:
  enum class Frame {
    Root,    // the application
    Window,  // a window's element, or a control's inside it
    Strings, // OpisyDialog or ErrorTexts
    Item,    // one of its items
    Skipped, // inside something that matches nothing
  };

  struct Level {
    Frame frame;
    // Points into the table's static index, so it outlives the Reader; null for Root and Skipped
    // levels.
    const Window *window = nullptr;
    QString strings = QString(); // the texts component an item belongs to
  };

  void stop(const QXmlStreamReader &xml, const QString &fault) {
    m_result.complete = false;
    m_result.fault = fault;
    m_result.faultLine = xml.lineNumber();
  }

  void refuse(qint64 line, const QString &window, const QString &control, const QString &attribute,
              const QString &reason) {
    m_result.refusals.append({line, window, control, attribute, reason});
  }

  void note(qint64 line, const QString &window, const QString &control, const QString &attribute,
            const QString &reason) {
    m_result.notes.append({line, window, control, attribute, reason});
  }

  void noteMarkup(qint64 line, const QString &window, const QString &control,
                  const QString &attribute, const QString &text) {
    const QString piece = TranslationTable::markup(text);
    if (!piece.isEmpty())
      note(line, window, control, attribute,
           QStringLiteral("contains mark-up (%1), which is shown as the characters it is made of")
               .arg(piece));
  }

  // Every path pushes exactly one level, even for an element that matches nothing; a path without
  // a push would make the end tag pop the parent's level, and the elements after it would be read
  // in the wrong place.
  void start(const QXmlStreamReader &xml) {
    const qint64 line = xml.lineNumber();
    const QString name = xml.qualifiedName().toString();
    if (m_frames.isEmpty()) {
      // The application's element: its attributes describe the file (a code, a name).
      for (const QXmlStreamAttribute &attribute : xml.attributes()) {
        if (sameName(attribute.qualifiedName(), u"Code"))
          m_result.code = attribute.value().toString();
        else if (sameName(attribute.qualifiedName(), u"Name"))
          m_result.name = attribute.value().toString();
      }
      m_frames.append({Frame::Root});
      return;
    }
    // Copied rather than referenced, since the appends below may move the list's storage.
    const Level parent = m_frames.last();
    switch (parent.frame) {
    case Frame::Root: {
      const Window *window = TranslationTable::findWindow(name);
      if (!window) {
        refuse(line, name, QString(), QString(), QStringLiteral("no such window"));
        // Everything below an unknown window is passed over silently, so it costs one refusal, not
        // one per control.
        m_frames.append({Frame::Skipped});
        return;
      }
      setProperties(xml, *window, TranslationTable::windowItself(*window), QString());
      m_frames.append({Frame::Window, window});
      return;
    }
    case Frame::Window: {
      const Window &window = *parent.window;
      // Looked up in the whole window, not in the enclosing control, so the nesting in the file
      // need not match the program's.
      const Control *control = TranslationTable::findControl(window, name);
      if (!control) {
        // Its own elements are still looked for in the window.
        refuse(line, window.name, name, QString(),
               QStringLiteral("no such control in %1").arg(window.name));
        m_frames.append({Frame::Window, &window});
        return;
      }
      setProperties(xml, window, *control, control->name);
      // The level keeps the table's spelling of the name, so readItem can compare it exactly
      // however the file cased it.
      if (control->kind == Kind::Strings)
        m_frames.append({Frame::Strings, &window, control->name});
      else
        m_frames.append({Frame::Window, &window});
      return;
    }
    case Frame::Strings:
      // The item element's own name is not checked; its attributes alone decide.
      readItem(xml, *parent.window, parent.strings);
      m_frames.append({Frame::Item, parent.window, parent.strings});
      return;
    case Frame::Item:
      refuse(line, parent.window->name, parent.strings, QString(),
             QStringLiteral("a text item contains no elements"));
      m_frames.append({Frame::Skipped});
      return;
    case Frame::Skipped:
      m_frames.append({Frame::Skipped});
      return;
    }
  }

  // The attributes of a window's element (`control` empty) or of a control's element.
  void setProperties(const QXmlStreamReader &xml, const Window &window, const Control &target,
                     const QString &control) {
    const qint64 line = xml.lineNumber();
    for (const QXmlStreamAttribute &attribute : xml.attributes()) {
      const QString name = attribute.qualifiedName().toString();
      const QString reason = TranslationTable::refusal(target, name);
      if (!reason.isEmpty()) {
        refuse(line, window.name, control, name, reason);
        continue;
      }
      // Never empty here: refusal gives a reason for each name that property does not know, and
      // those have been skipped above.
      const Property property = *TranslationTable::property(name);
      TranslationAssignment assignment;
      assignment.window = window.name;
      assignment.control = control;
      assignment.property = property;
      assignment.line = line;
      if (isGeometry(property)) {
        bool ok = false;
        // Parsed as 64 bits so that a very large number is clamped rather than refused:
        // 99999999999 becomes the maximum with a note, while 12.5 or a number past 64 bits is
        // refused.
        const qlonglong number = Ascii::trimmed(attribute.value().toString()).toLongLong(&ok, 10);
        if (!ok) {
          refuse(line, window.name, control, name, QStringLiteral("not a whole number"));
          continue;
        }
        // Clamped before the narrowing to int, which could otherwise wrap a large value into the
        // valid range.
        assignment.number = int(std::clamp<qlonglong>(number, TranslationTable::kMinCoordinate,
                                                      TranslationTable::kMaxCoordinate));
        if (assignment.number != number)
          note(line, window.name, control, name,
               QStringLiteral("%1 is out of range %2..%3: %4 is used")
                   .arg(number)
                   .arg(TranslationTable::kMinCoordinate)
                   .arg(TranslationTable::kMaxCoordinate)
                   .arg(assignment.number));
        // Judged on the clamped number, so one attribute may get two notes: Left="5000" in the
        // game dialog is brought down to 4000, which is still outside its 568 pixels.
        const QString placing = TranslationTable::geometryNote(target, property, assignment.number);
        if (!placing.isEmpty())
          note(line, window.name, control, name, placing);
      } else {
        const QString text = firstLineBreak(attribute.value().toString());
        assignment.text = TranslationTable::capped(text, property);
        if (assignment.text.size() != text.size())
          note(line, window.name, control, name,
               QStringLiteral("%1 characters are more than the %2 a %3 can take: the text is cut")
                   .arg(text.size())
                   .arg(TranslationTable::maxLength(property))
                   .arg(property == Property::Hint ? QStringLiteral("hint")
                                                   : QStringLiteral("caption")));
        noteMarkup(line, window.name, control, name, assignment.text);
        if (const int room = captionRoom(window.name, control);
            property == Property::Caption && room > 0 && assignment.text.size() > room)
          note(line, window.name, control, name,
               QStringLiteral("%1 characters are more than the about %2 that fit beside the "
                              "caption's field: the window would be too wide for a small screen")
                   .arg(assignment.text.size())
                   .arg(room));
      }
      // Notes do not hold an assignment back. A control set twice yields two entries, in file
      // order.
      m_result.assignments.append(std::move(assignment));
    }
  }

  // An item of OpisyDialog or ErrorTexts: Name and Value. Of OpisyDialog only the message table,
  // "xxx", is translated; ErrorTexts names error texts by their ids.
  void readItem(const QXmlStreamReader &xml, const Window &window, const QString &strings) {
    const qint64 line = xml.lineNumber();
    // optional tells a missing attribute from an empty one: Value="" is a value, and goes on to
    // the checks below.
    std::optional<QString> itemName, value;
    for (const QXmlStreamAttribute &attribute : xml.attributes()) {
      const QStringView name = attribute.qualifiedName();
      if (sameName(name, u"Name"))
        itemName = attribute.value().toString();
      else if (sameName(name, u"Value"))
        value = attribute.value().toString();
      else
        refuse(line, window.name, strings, name.toString(),
               QStringLiteral("a text item has only a Name and a Value"));
    }
    if (!itemName) {
      refuse(line, window.name, strings, QString(), QStringLiteral("a text item without a Name"));
      return;
    }
    if (strings != QLatin1String("OpisyDialog")) {
      if (!value) {
        refuse(line, window.name, strings, *itemName, QStringLiteral("the item has no Value"));
        return;
      }
      // Breaks are converted before the check, so the text judged is the one stored.
      const QString text = everyLineBreak(*value);
      const QString reason = TranslationTable::errorTextRefusal(*itemName, text);
      if (!reason.isEmpty()) {
        refuse(line, window.name, strings, *itemName, reason);
      } else {
        m_result.errorTexts.append({*itemName, text, line});
        noteMarkup(line, window.name, strings, *itemName, text);
      }
      return;
    }
    // Compared exactly, unlike the attribute names: "XXX" is refused.
    if (*itemName != QLatin1String("xxx")) {
      refuse(line, window.name, strings, *itemName,
             QStringLiteral("no text of that name: the message table is \"xxx\""));
      return;
    }
    if (!value) {
      refuse(line, window.name, strings, *itemName, QStringLiteral("the item has no Value"));
      return;
    }
    // A second "xxx" item overwrites the first together with its line, whereas repeated error
    // texts are all appended.
    m_result.messagesText = everyLineBreak(*value);
    m_result.messagesLine = line;
    noteMarkup(line, window.name, strings, *itemName, *m_result.messagesText);
  }

  TranslationFile &m_result;
  QList<Level> m_frames;
};

} // namespace

TranslationFile Translation::read(QByteArrayView bytes) {
  TranslationFile result;
  // Checked before decoding, so no oversized input is converted. faultLine stays 0 here and after
  // a decoding failure, as no line has been reached.
  if (bytes.size() > kMaxFileSize) {
    result.complete = false;
    result.fault = QStringLiteral("the file is larger than %1 bytes").arg(kMaxFileSize);
    return result;
  }
  QString text;
  try {
    text = XmlText::decode(bytes).text;
  } catch (const VeldrError &error) {
    result.complete = false;
    result.fault = error.message();
    return result;
  }
  Reader(result).run(text);
  return result;
}

TranslationFile Translation::readFile(const QString &path) {
  const QString shown = QDir::toNativeSeparators(path);
  // Looked at before it is opened: opening a FIFO would wait for a writer, a device might never
  // end.
  const QFileInfo info(path);
  if (!info.exists())
    throw VeldrError(ErrorText::text("Cannot open file \"%1\". No such file.").arg(shown));
  if (!info.isFile())
    throw VeldrError(ErrorText::text("\"%1\" is not a regular file.").arg(shown));
  if (info.size() > kMaxFileSize)
    throw VeldrError(
        ErrorText::text("\"%1\" is larger than %2 bytes, too large for a translation file.")
            .arg(shown)
            .arg(kMaxFileSize));
  // The limit is passed again because the file may have grown since its size was looked at.
  const std::optional<QByteArray> bytes = ReadSmallRegularFile(path, kMaxFileSize);
  if (!bytes)
    throw VeldrError(ErrorText::text("Cannot read file \"%1\".").arg(shown));
  return read(*bytes);
}
