/*
 * Reads small INI files of settings, and compares them with, applies them to and takes them back
 * out of a document held as an IniTree. `parse` turns the bytes into a Tweak or throws; `status`,
 * `preview` and `apply` look its settings up in the document through IniKeys. `apply` returns
 * Changes whose order matters, since `revert` walks them backwards, and `isShown` asks whether the
 * document still shows some of them. `settingsOf` and `write` go the other way, from document
 * lines to the bytes of a tweak file. The functions keep no state between calls.
 */
#include "IniTweaks.h"

#include "ini/IniKeys.h"
#include "ini/IniLines.h"
#include "ini/IniLoader.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/OwnFileText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

using IniLines::trimBlanks;

// The key name of a line: the text before its first "=", blanks trimmed; nothing for a line
// without "=".
std::optional<QByteArrayView> keyName(QByteArrayView line) {
  const qsizetype eq = line.indexOf('=');
  if (eq < 0)
    return std::nullopt;
  return trimBlanks(line.first(eq));
}

// A line without "=" never matches. A commented ";key=1" is no line of "key" either, since its
// name comes out as ";key".
bool isKeyLine(QByteArrayView line, QByteArrayView key) {
  const std::optional<QByteArrayView> name = keyName(line);
  return name && Ascii::equalsIgnoreCase(*name, key);
}

// Returns a copy, so the bytes stay good after the line they came from is changed; `apply` relies
// on this for the value from before.
QByteArray valueOf(QByteArrayView line) {
  const IniKeys::Span span = IniKeys::valueSpan(line);
  return line.sliced(span.start, span.length).toByteArray();
}

bool isComment(QByteArrayView text) {
  return text.startsWith(';') || text.startsWith("//");
}

// ";-key", blanks allowed around the key.
bool isRemoval(QByteArrayView text) {
  return text.startsWith(";-");
}

[[noreturn]] void refuse(const QString &name, QByteArrayView line, const QString &why) {
  throw VeldrError(ErrorText::text("The file \"%1\" is no INI tweak: the line \"%2\" %3")
                       .arg(QDir::toNativeSeparators(name), AnsiCodec::toUnicode(line), why));
}

// The lines of the section of that name the profile functions read, with the key.
QList<IniNode> keyLines(const IniTree &tree, IniNode section, QByteArrayView key) {
  QList<IniNode> lines;
  for (int row = 0, count = tree.childCount(section); row < count; ++row) {
    const IniNode node = tree.child(section, row);
    if (isKeyLine(tree.textView(node), key))
      lines << node;
  }
  return lines;
}

void addFrame(IniCompare::Result &result, const char *header, bool blankLine) {
  result.lines.append({QByteArray(IniCompare::kSeparator)});
  result.lines.append({QByteArray(header)});
  result.lines.append({QByteArray(IniCompare::kSeparator)});
  if (blankLine)
    result.lines.append({QByteArray(IniCompare::kBlankLine)});
}

} // namespace

QString IniTweaks::Tweak::description(bool inEnglish) const {
  const QString &wanted = inEnglish ? english : polish;
  return wanted.isEmpty() ? (inEnglish ? polish : english) : wanted;
}

QString IniTweaks::targetOf(const QString &fileName) {
  // Only a bracket that ends the name counts: "A [x] [Oblivion]" gives "Oblivion", "[Oblivion] A"
  // gives nothing. The lazy group leaves blanks before the closing bracket to the \s* after it, so
  // "[ Oblivion ]" comes out trimmed.
  static const QRegularExpression bracket(QStringLiteral("\\[\\s*([^\\[\\]]*?)\\s*\\]\\s*$"));
  QString base = fileName;
  if (base.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
    base.chop(4);
  const QRegularExpressionMatch match = bracket.match(base);
  return match.hasMatch() ? match.captured(1) : QString();
}

bool IniTweaks::fitsFile(const Tweak &tweak, const QString &iniPath) {
  if (tweak.target.isEmpty())
    return true;
  const QFileInfo file(iniPath);
  const QString target = Ascii::upper(tweak.target);
  // Two ways of writing the bracket fit a file Oblivion.ini: "[Oblivion.ini]" matches the whole
  // file name, "[oblivion]" the name without its last extension.
  return target == Ascii::upper(file.fileName()) || target == Ascii::upper(file.completeBaseName());
}

IniTweaks::Tweak IniTweaks::read(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw VeldrError(ErrorText::text("Cannot open file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString()));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw VeldrError(ErrorText::text("Cannot read file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString()));
  // The whole path goes in as the name, so that errors show it; `parse` itself leaves Tweak::path
  // empty.
  Tweak tweak = parse(bytes, path);
  tweak.path = path;
  return tweak;
}

IniTweaks::Tweak IniTweaks::parse(QByteArrayView bytes, const QString &name) {
  QByteArray data = bytes.toByteArray();
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  IniTree tree;
  IniLoader::load(buffer, name, tree);

  Tweak tweak;
  tweak.fileName = QFileInfo(name).fileName();
  tweak.target = targetOf(tweak.fileName);
  QString title = tweak.fileName;
  if (title.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
    title.chop(4);
  if (!tweak.target.isEmpty())
    title = title.left(title.lastIndexOf(u'['));
  tweak.title = title.trimmed();

  QStringList plain;
  for (int row = 0, count = tree.childCount(IniNode()); row < count; ++row) {
    const IniNode top = tree.child(IniNode(), row);
    const QByteArrayView text = trimBlanks(tree.textView(top));
    if (!IniLoader::isSectionLine(tree.textView(top))) {
      if (text.isEmpty())
        continue;
      if (!isComment(text))
        refuse(name, text, ErrorText::text("stands before the first section."));
      // "; pl: text", "; en: text", or a description in no language named.
      QByteArrayView comment = trimBlanks(text.sliced(text.startsWith(';') ? 1 : 2));
      QString *into = nullptr;
      // "; pl: Trawa" arrives here as "pl: Trawa": the colon at index 2 and the code PL choose
      // `polish`, and the first three characters are cut. "de: Gras" has the colon but no field of
      // its own, so it goes whole into `plain`.
      if (comment.size() >= 3 && comment[2] == ':') {
        const QByteArray code = Ascii::upper(comment.first(2).toByteArray());
        into = code == "PL" ? &tweak.polish : code == "EN" ? &tweak.english : nullptr;
        if (into)
          comment = trimBlanks(comment.sliced(3));
      }
      const QString line = OwnFileText::decode(comment, OwnFileText::Encoding::Utf8);
      if (into)
        *into = into->isEmpty() ? line : *into + u' ' + line;
      else if (!line.isEmpty())
        plain << line;
      continue;
    }
    const QByteArray section = IniLines::sectionName(tree.textView(top)).toByteArray();
    if (section.isEmpty())
      refuse(name, text, IniKeys::nameFaultText(IniKeys::NameFault::Empty, true));
    for (int keyRow = 0, keys = tree.childCount(top); keyRow < keys; ++keyRow) {
      const QByteArrayView line = trimBlanks(tree.textView(tree.child(top, keyRow)));
      Setting setting;
      setting.section = section;
      // A removal has to be tested before a comment, since ";-key" begins with ";" too and would
      // be skipped as one.
      if (line.isEmpty()) {
        continue;
      } else if (isRemoval(line)) {
        setting.remove = true;
        setting.key = trimBlanks(line.sliced(2)).toByteArray();
      } else if (isComment(line)) {
        continue;
      } else if (const std::optional<QByteArrayView> key = keyName(line)) {
        setting.key = key->toByteArray();
        setting.value = valueOf(line);
      } else {
        refuse(name, line, ErrorText::text("is no setting: a setting is key=value or ;-key."));
      }
      const IniKeys::NameFault fault = IniKeys::keyNameFault(setting.key);
      if (fault != IniKeys::NameFault::None)
        refuse(name, line, IniKeys::nameFaultText(fault, false));
      // A key given twice counts in its first place, as the game reads it.
      const bool repeated =
          std::any_of(tweak.settings.cbegin(), tweak.settings.cend(), [&](const Setting &s) {
            return IniKeys::sameName(s.section, section) && IniKeys::sameName(s.key, setting.key);
          });
      // The search covers all settings so far, not just those under this section line, so a
      // section written twice is treated as one: iSize=1 under the first [Display] and iSize=2
      // under the second leave 1.
      if (!repeated)
        tweak.settings << setting;
    }
  }
  // Comments that name no language serve both, but only when neither language was given; otherwise
  // they are dropped.
  if (tweak.polish.isEmpty() && tweak.english.isEmpty() && !plain.isEmpty())
    tweak.polish = tweak.english = plain.join(u' ');
  // A section without settings is accepted, a whole file without any is not: `status` would call
  // such a tweak applied, as 0 of 0 settings match.
  if (tweak.settings.isEmpty())
    throw VeldrError(ErrorText::text("The file \"%1\" is no INI tweak: it holds no setting.")
                         .arg(QDir::toNativeSeparators(name)));
  return tweak;
}

IniTweaks::Status IniTweaks::status(const IniTree &document, const Tweak &tweak) {
  Status result;
  for (const Setting &setting : tweak.settings) {
    SettingState state;
    const IniNode section = IniKeys::findSection(document, setting.section);
    const IniNode key = section ? IniKeys::findKey(document, section, setting.key) : IniNode();
    if (key)
      state.current = valueOf(document.textView(key));
    // For a removal absence is the goal, so a missing section counts as applied too and adds
    // nothing to missingKeys.
    if (setting.remove)
      state.state = key ? State::Differs : State::Applied;
    else if (!section)
      state.state = State::SectionMissing;
    else if (!key)
      state.state = State::Missing;
    else
      state.state = state.current == setting.value ? State::Applied : State::Differs;
    if (state.state == State::Applied)
      ++result.applied;
    if (state.state == State::Missing || state.state == State::SectionMissing)
      result.missingKeys << AnsiCodec::toUnicode(setting.section + '/' + setting.key);
    result.settings << state;
  }
  result.overall = result.applied == tweak.settings.size() ? Overall::Applied
                   : result.applied > 0                    ? Overall::Partly
                                                           : Overall::NotApplied;
  return result;
}

QList<IniTweaks::Change> IniTweaks::apply(IniTree &document, const Tweak &tweak) {
  QList<Change> changes;
  for (const Setting &setting : tweak.settings) {
    // Looked up anew for every setting, since an earlier one may have added the section: of two
    // keys in a missing section the first records AddedSection and AddedKey, the second only
    // AddedKey.
    const IniNode section = IniKeys::findSection(document, setting.section);
    if (setting.remove) {
      if (!section)
        continue;
      // Every line of the key goes: with the first gone, the game would read the next one.
      const QList<IniNode> lines = keyLines(document, section, setting.key);
      // From the last line up, so each row recorded is the one the line had before any of them was
      // removed: lines at 2 and 5 give 5, then 2. `revert`, going backwards, inserts at 2 first
      // and then at 5, which restores both places.
      for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        Change change{Change::Kind::Removed, setting.section, setting.key, document.text(*line), {},
                      document.row(*line)};
        document.remove(*line);
        changes << change;
      }
      continue;
    }
    const IniNode key = section ? IniKeys::findKey(document, section, setting.key) : IniNode();
    // Has to be read before setValue overwrites it. When setValue returns false no Change is
    // recorded, so `revert` has nothing to take back for that setting.
    const QByteArray before = key ? valueOf(document.textView(key)) : QByteArray();
    if (!IniKeys::setValue(document, setting.section, setting.key, setting.value))
      continue;
    // The section is recorded before its key: undone backwards, the key goes first and the section
    // can then be found empty.
    if (!section)
      changes << Change{Change::Kind::AddedSection, setting.section, {}, {}, {}, -1};
    changes << Change{key ? Change::Kind::Value : Change::Kind::AddedKey,
                      setting.section,
                      setting.key,
                      before,
                      setting.value,
                      -1};
  }
  return changes;
}

// One visible change is enough, and an empty list gives false. An added section is no evidence by
// itself, and a removed key counts only while its section is there.
bool IniTweaks::isShown(const IniTree &document, const QList<Change> &changes) {
  for (const Change &change : changes) {
    const IniNode section = IniKeys::findSection(document, change.section);
    switch (change.kind) {
    case Change::Kind::AddedSection:
      break;
    case Change::Kind::Value:
    case Change::Kind::AddedKey:
      if (const IniNode key = section ? IniKeys::findKey(document, section, change.key) : IniNode();
          key && valueOf(document.textView(key)) == change.after)
        return true;
      break;
    case Change::Kind::Removed:
      if (section && keyLines(document, section, change.key).isEmpty())
        return true;
      break;
    }
  }
  return false;
}

int IniTweaks::revert(IniTree &document, const QList<Change> &changes) {
  int kept = 0;
  // The lines this revert put back: a key removed from several lines comes back on each.
  QList<IniNode> restored;
  for (auto change = changes.crbegin(); change != changes.crend(); ++change) {
    const IniNode section = IniKeys::findSection(document, change->section);
    const IniNode key = section && !change->key.isEmpty()
                            ? IniKeys::findKey(document, section, change->key)
                            : IniNode();
    const QByteArray current = key ? valueOf(document.textView(key)) : QByteArray();
    switch (change->kind) {
    case Change::Kind::Value:
      // For a change from 1 to 2: a current 2 becomes 1 again, a 1 is left alone and not counted,
      // and a 3 or a missing key adds to `kept`.
      if (key && current == change->after)
        document.setText(key, IniKeys::withValue(document.textView(key), change->before));
      else if (!key || current != change->before)
        ++kept;
      break;
    case Change::Kind::AddedKey:
      // A key that is already gone needs nothing and is not counted; only one holding another
      // value is.
      if (key && current == change->after)
        document.remove(key);
      else if (key)
        ++kept;
      break;
    case Change::Kind::AddedSection:
      // A line the user put into it since keeps the section.
      if (section && document.childCount(section) == 0)
        document.remove(section);
      break;
    case Change::Kind::Removed: {
      // A line of this key that this call did not put back means the key is in the document again,
      // so the old line stays out and counts as kept. Lines in `restored` are let through, or the
      // first of two removed duplicates would block the second.
      const QList<IniNode> lines =
          section ? keyLines(document, section, change->key) : QList<IniNode>();
      const bool gone = std::all_of(lines.cbegin(), lines.cend(),
                                    [&](IniNode line) { return restored.contains(line); });
      // The section may have shrunk since: row 7 in a section of 4 lines goes in at 4, after the
      // last one. A section that is gone is not made again; the line counts as kept.
      if (section && gone)
        restored << document.insert(
            section, std::clamp(change->row, 0, document.childCount(section)), change->before);
      else
        ++kept;
      break;
    }
    }
  }
  return kept;
}

IniCompare::Result IniTweaks::preview(const IniTree &document, const Tweak &tweak) {
  using IniCompare::Finding;
  const Status now = status(document, tweak);
  IniCompare::Result result;
  QList<IniCompare::Line> changed, added;
  for (qsizetype i = 0; i < tweak.settings.size(); ++i) {
    const Setting &setting = tweak.settings[i];
    const SettingState &state = now.settings[i];
    if (state.state == State::Applied)
      continue;
    Finding finding;
    finding.section = setting.section;
    finding.key = setting.key;
    // `status` gives Differs only when it found both section and key, so the lookups below find
    // them again.
    if (state.state == State::Differs) {
      // The names as the document spells them.
      const IniNode section = IniKeys::findSection(document, setting.section);
      finding.section = IniLines::sectionName(document.textView(section)).toByteArray();
      finding.key = keyName(document.textView(IniKeys::findKey(document, section, setting.key)))
                        ->toByteArray();
    }
    finding.value1 = state.current;
    finding.value2 = setting.value;
    // Taken before the finding is appended, so it is the finding's own index, through which its
    // lines point back to it.
    const int index = int(result.findings.size());
    const QByteArray named = finding.key + ";  ";
    // Changing iSize from 1 to 2 gives the lines "iSize;  1" and "iSize;  2". A removal gives the
    // document's value and an addition the tweak's, each followed by " * ". The flag at the end of
    // a line is false for the document's value and true for the tweak's.
    if (state.state == State::Differs && !setting.remove) {
      finding.kind = Finding::Kind::Differs;
      changed.append({named + finding.value1, index, false});
      changed.append({named + finding.value2, index, true});
    } else if (state.state == State::Differs) {
      finding.kind = Finding::Kind::Missing;
      changed.append({named + finding.value1 + " * ", index, false});
    } else {
      finding.kind = Finding::Kind::Missing;
      finding.pass = 2;
      added.append({named + finding.value2 + " * ", index, true});
    }
    result.findings << finding;
    (finding.pass == 1 ? changed : added).append({QByteArray(IniCompare::kSeparator)});
  }
  if (!changed.isEmpty()) {
    addFrame(result, IniCompare::kHeader1, false);
    result.lines << changed;
  }
  if (!added.isEmpty()) {
    addFrame(result, IniCompare::kHeader2, true);
    result.lines << added;
  }
  return result;
}

QByteArray IniTweaks::write(const QList<Setting> &settings, const QByteArray &description) {
  QByteArray out;
  for (const QByteArray &line : description.split('\n'))
    if (!trimBlanks(line).isEmpty())
      out += "; " + trimBlanks(line).toByteArray() + "\r\n";
  // Section names in the order and spelling of their first appearance. Settings x of [A], y of [B]
  // and z of [a] give [A] with x and z, then [B] with y.
  QList<QByteArray> sections;
  for (const Setting &setting : settings)
    if (std::none_of(sections.cbegin(), sections.cend(),
                     [&](const QByteArray &s) { return IniKeys::sameName(s, setting.section); }))
      sections << setting.section;
  for (const QByteArray &section : sections) {
    if (!out.isEmpty())
      out += "\r\n";
    out += '[' + section + "]\r\n";
    for (const Setting &setting : settings)
      if (IniKeys::sameName(setting.section, section))
        out += (setting.remove ? ";-" + setting.key : setting.key + '=' + setting.value) + "\r\n";
  }
  return out;
}

QList<IniTweaks::Setting> IniTweaks::settingsOf(const IniTree &document,
                                                const QList<IniNode> &lines) {
  QList<Setting> settings;
  const auto add = [&](IniNode line) {
    const QByteArrayView text = document.textView(line);
    const IniNode section = document.parent(line);
    // Only a line directly under a top-level section line is taken. The comment test is needed
    // because "; iSize=5" has a "=" and would otherwise yield the name "; iSize".
    if (!section || document.parent(section) ||
        !IniLoader::isSectionLine(document.textView(section)) || isComment(trimBlanks(text)))
      return;
    const std::optional<QByteArrayView> key = keyName(text);
    if (!key || IniKeys::keyNameFault(*key) != IniKeys::NameFault::None)
      return;
    Setting setting{IniLines::sectionName(document.textView(section)).toByteArray(),
                    key->toByteArray(), valueOf(text), false};
    const bool known = std::any_of(settings.cbegin(), settings.cend(), [&](const Setting &s) {
      return IniKeys::sameName(s.section, setting.section) && IniKeys::sameName(s.key, setting.key);
    });
    // Compared by names, not by node: a section line given together with a key line under it, or a
    // key repeated in the section, gives one setting, with the value met first.
    if (!known)
      settings << setting;
  };
  for (const IniNode line : lines) {
    if (!document.contains(line))
      continue;
    if (document.isTopLevel(line) && IniLoader::isSectionLine(document.textView(line))) {
      for (int row = 0, count = document.childCount(line); row < count; ++row)
        add(document.child(line, row));
    } else {
      add(line);
    }
  }
  return settings;
}

QStringList IniTweaks::shippedFolders(const QString &executableDir) {
  // With the program in /usr/bin the second folder is /usr/share/veldr-ini/tweaks, as cleanPath
  // resolves the "..". Neither folder is checked for existence here.
  const QDir exe(executableDir);
  return {QDir::cleanPath(exe.filePath(QStringLiteral("tweaks"))),
          QDir::cleanPath(exe.filePath(QStringLiteral("../share/veldr-ini/tweaks")))};
}

QList<IniTweaks::Found> IniTweaks::findTweaks(const QString &userFolder,
                                              const QStringList &shippedFolders) {
  QList<Found> found;
  // Shared by all scans, so the order of the scans decides: a user's "Grass.ini" hides a shipped
  // "grass.ini", and an earlier shipped folder hides a later one's file in the same way.
  QStringList names; // upper-cased, as a case-insensitive file system would see them
  const auto scan = [&](const QString &folder, bool shipped) {
    // An empty path would make QDir list the current folder.
    if (folder.isEmpty())
      return;
    const QDir dir(folder);
    const QStringList files =
        dir.entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &file : files) {
      if (!file.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive) ||
          names.contains(Ascii::upper(file)))
        continue;
      names << Ascii::upper(file);
      found << Found{dir.filePath(file), shipped};
    }
  };
  scan(userFolder, false);
  for (const QString &folder : shippedFolders)
    scan(folder, true);
  return found;
}
