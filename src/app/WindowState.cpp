/*
 * Converts the optional window properties to numbered, quoted lines in one settings section and
 * back. Loading and saving walk the same name-to-field table, so a name changed there no longer
 * matches lines already stored.
 */
#include "WindowState.h"

#include "platform/NumberText.h"
#include "platform/ProfileIni.h"

#include <array>
#include <utility>

namespace {
const QByteArray kSection("TFOblivionMain");

QByteArray lineKey(int n) {
  return "Line" + QByteArray::number(n);
}

// Deduces State as const or not, so Save gets read-only pointers and Load writable ones. The array
// size must follow the number of rows.
template <typename State> auto properties(State &state) {
  return std::array<std::pair<const char *, decltype(&state.Height)>, 8>{{
      {"<P>.Height", &state.Height},
      {"<P>.Left", &state.Left},
      {"<P>.Top", &state.Top},
      {"<P>.Width", &state.Width},
      {"PG2.RPG22.<P>.Height", &state.DescriptionHeight},
      {"<P>.Maximized", &state.Maximized},
      {"PG3.CBFragment.<P>.Checked", &state.SearchWholeNames},
      {"PG3.CBLiterki.<P>.Checked", &state.SearchMatchCase},
  }};
}
} // namespace

std::optional<WindowState> WindowState::Load(const QString &settingsFile) {
  const ProfileIni ini(settingsFile);
  if (!ini.sectionExists(kSection))
    return std::nullopt;
  WindowState state;
  for (const QByteArray &key : ini.keys(kSection)) {
    // The quotes around each line are dropped by the profile reader.
    const QByteArray line = ini.readString(kSection, key);
    const qsizetype eq = line.indexOf('=');
    int value = 0;
    // A line without "=" or with an unparsable number is skipped, leaving its property empty.
    if (eq < 0 || !NumberText::parseInteger(line.mid(eq + 1).trimmed(), &value))
      continue;
    for (auto &[name, field] : properties(state))
      if (line.left(eq).trimmed() == name)
        *field = value;
  }
  return state;
}

void WindowState::Save(const QString &settingsFile) const {
  ProfileIni ini(settingsFile);
  // The lines go in with one replace of the file; lines left from a longer list go after.
  QList<ProfileIni::Write> writes;
  int n = 0;
  for (const auto &[name, field] : properties(*this)) {
    // The number advances only for stored properties, so the keys have no gaps.
    if (field->has_value())
      writes.append({kSection, lineKey(n++),
                     "'" + QByteArray(name) + "=" + QByteArray::number(**field) + "'"});
  }
  ini.writeStrings(writes);
  // Starts at the first unused number: after five lines replace eight, Line5 to Line7 go.
  while (ini.valueExists(kSection, lineKey(n)))
    ini.eraseKey(kSection, lineKey(n++));
}
