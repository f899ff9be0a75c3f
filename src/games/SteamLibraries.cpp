/*
 * Finds Steam's library folders and a game's folder inside one by reading Steam's own text files,
 * without changing them. A small tokenizer turns the text into strings and braces, and two parsers
 * run the same loop over it: a stack of open block names plus one pending key tell where each
 * value belongs. The functions that touch the disk read a file up to a size limit, hand its bytes
 * to a parser and accept a resulting folder only when it exists. A missing or damaged file gives
 * fewer results, not an error.
 */
#include "SteamLibraries.h"

#include "games/GameLocation.h"
#include "platform/Ascii.h"
#include "platform/WineRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <optional>
#include <vector>

namespace {

// libraryfolders.vdf stays small (a few KB even with hundreds of games).
constexpr qint64 kMaxVdfSize = 16 * 1024 * 1024;
// Real files nest three deep (the root, a library, its apps); deeper blocks mean a damaged file,
// and following them would only cost memory.
constexpr size_t kMaxDepth = 8;

// The tokens of Valve's text KeyValues format: quoted or bare strings, braces, "//" comments,
// and "[$CONDITION]" marks, which are dropped.
class Tokens {
public:
  enum class Kind { String, Open, Close, End };
  struct Token {
    // End is the default, so an empty token, returned as {}, stops the parsers.
    Kind kind = Kind::End;
    QByteArray text;
  };

  // Only a view is kept: the bytes must outlive the tokenizer. The token texts are copies of their
  // own.
  explicit Tokens(QByteArrayView data) : m_data(data) {}

  Token next() {
    for (;;) {
      while (m_pos < m_data.size() && Ascii::isBlankOrControl(m_data[m_pos]))
        ++m_pos;
      if (m_pos >= m_data.size())
        return {};
      const char c = m_data[m_pos];
      if (c == '/' && m_pos + 1 < m_data.size() && m_data[m_pos + 1] == '/') {
        const qsizetype newline = m_data.indexOf('\n', m_pos);
        m_pos = newline < 0 ? m_data.size() : newline + 1;
        continue;
      }
      if (c == '{' || c == '}') {
        ++m_pos;
        return {c == '{' ? Kind::Open : Kind::Close, {}};
      }
      if (c == '"')
        return quoted();
      // The character here is no blank, brace or quote, so the scan takes at least one and the
      // outer loop cannot stall.
      const qsizetype begin = m_pos;
      while (m_pos < m_data.size() && !Ascii::isBlankOrControl(m_data[m_pos]) &&
             m_data[m_pos] != '{' && m_data[m_pos] != '}' && m_data[m_pos] != '"')
        ++m_pos;
      if (c == '[')
        continue;
      return {Kind::String, m_data.sliced(begin, m_pos - begin).toByteArray()};
    }
  }

private:
  // A quoted string with the escapes Steam writes: \\, \", \n, \t. An unterminated one ends the
  // text.
  Token quoted() {
    QByteArray text;
    for (++m_pos; m_pos < m_data.size(); ++m_pos) {
      char c = m_data[m_pos];
      if (c == '"') {
        ++m_pos;
        return {Kind::String, text};
      }
      // A character after a backslash other than n or t stands for itself: "D:\\Games" in the file
      // gives D:\Games. A backslash that ends the data is kept as it is.
      if (c == '\\' && m_pos + 1 < m_data.size()) {
        c = m_data[++m_pos];
        if (c == 'n')
          c = '\n';
        else if (c == 't')
          c = '\t';
      }
      text += c;
    }
    // The partial text is dropped, so a path cut off in a truncated file is not taken for a whole
    // one.
    return {};
  }

  QByteArrayView m_data;
  qsizetype m_pos = 0;
};

bool isNumber(const QByteArray &text) {
  if (text.isEmpty())
    return false;
  for (const char c : text)
    if (c < '0' || c > '9')
      return false;
  return true;
}

} // namespace

QStringList SteamLibraries::parseLibraryFolders(QByteArrayView vdf) {
  QStringList paths;
  Tokens tokens(vdf);
  std::vector<QByteArray> blocks; // names of the open blocks, outermost first
  // Strings come in pairs: with no key pending a string becomes the key, otherwise it is that
  // key's value. A brace uses up the pending key as well.
  std::optional<QByteArray> key;
  const auto inRoot = [&] {
    return !blocks.empty() && Ascii::equalsIgnoreCase(blocks[0], "libraryfolders");
  };
  for (;;) {
    Tokens::Token token = tokens.next();
    switch (token.kind) {
    case Tokens::Kind::End:
      return paths;
    case Tokens::Kind::Open:
      if (blocks.size() == kMaxDepth)
        return paths;
      // A block without a name is still pushed, so that its closing brace matches.
      blocks.push_back(key.value_or(QByteArray()));
      key.reset();
      break;
    case Tokens::Kind::Close:
      if (blocks.empty())
        return paths;
      blocks.pop_back();
      key.reset();
      break;
    case Tokens::Kind::String:
      if (!key) {
        key = std::move(token.text);
        break;
      }
      // With "libraryfolders" { "1" { "path" "/mnt/games" } } the stack holds two names at "path";
      // in the older "1" "/mnt/games" it holds one. Numbered keys deeper down, such as the app ids
      // in a library's "apps" block, match neither case.
      if (inRoot() &&
          ((blocks.size() == 1 && isNumber(*key)) ||
           (blocks.size() == 2 && isNumber(blocks[1]) && Ascii::equalsIgnoreCase(*key, "path"))))
        paths += QString::fromUtf8(token.text);
      key.reset();
      break;
    }
  }
}

QStringList SteamLibraries::libraries(const QStringList &steamRoots) {
  QStringList found;
  QSet<QString> seen;
  const auto add = [&](const QString &path) {
    // A relative path means nothing here (a Windows D:\SteamLibrary on Linux, say).
    if (!QDir::isAbsolutePath(path))
      return;
    // The canonical path resolves links and is empty for a missing folder. It serves only for the
    // comparison.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir() || seen.contains(canonical))
      return;
    seen.insert(canonical);
    found += QDir::cleanPath(path);
  };
  for (const QString &root : steamRoots) {
    if (root.isEmpty() || !QFileInfo(root).isDir())
      continue;
    add(root);
    // Both places are read when both exist; a library listed in each is dropped by the check in
    // add.
    for (const QLatin1String folder : {QLatin1String("steamapps"), QLatin1String("config")}) {
      const QString file = root + u'/' + folder + QStringLiteral("/libraryfolders.vdf");
      if (const std::optional<QByteArray> vdf = ReadSmallRegularFile(file, kMaxVdfSize))
        for (const QString &library : parseLibraryFolders(*vdf))
          add(library);
    }
  }
  return found;
}

QString SteamLibraries::parseAppManifestInstallDir(QByteArrayView acf) {
  Tokens tokens(acf);
  std::vector<QByteArray> blocks;
  std::optional<QByteArray> key;
  for (;;) {
    Tokens::Token token = tokens.next();
    switch (token.kind) {
    case Tokens::Kind::End:
      return {};
    case Tokens::Kind::Open:
      if (blocks.size() == kMaxDepth)
        return {};
      blocks.push_back(key.value_or(QByteArray()));
      key.reset();
      break;
    case Tokens::Kind::Close:
      if (blocks.empty())
        return {};
      blocks.pop_back();
      key.reset();
      break;
    case Tokens::Kind::String:
      if (!key) {
        key = std::move(token.text);
        break;
      }
      // The stack must hold AppState alone, so an "installdir" in a nested block does not count.
      // The first match returns at once, and damage after it does no harm.
      if (blocks.size() == 1 && Ascii::equalsIgnoreCase(blocks[0], "AppState") &&
          Ascii::equalsIgnoreCase(*key, "installdir"))
        return QString::fromUtf8(token.text);
      key.reset();
      break;
    }
  }
}

QString SteamLibraries::appInstallDir(const QString &library, const QString &app) {
  if (library.isEmpty() || app.isEmpty())
    return {};
  const QString steamapps = PathInAnyCase(library, {QStringLiteral("steamapps")});
  const std::optional<QByteArray> acf = ReadSmallRegularFile(
      steamapps + QStringLiteral("/appmanifest_") + app + QStringLiteral(".acf"), kMaxVdfSize);
  if (!acf)
    return {};
  const QString folder = parseAppManifestInstallDir(*acf);
  // A folder name, never a way out of steamapps/common.
  if (folder.isEmpty() || folder == QLatin1String(".") || folder == QLatin1String("..") ||
      folder.contains(u'/') || folder.contains(u'\\'))
    return {};
  const QString path = PathInAnyCase(steamapps, {QStringLiteral("common"), folder});
  // PathInAnyCase also returns names that do not exist, so the folder itself is checked here.
  return QFileInfo(path).isDir() ? path : QString();
}
