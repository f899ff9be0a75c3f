#pragma once

#include <QByteArray>

// A game INI as players have them, for the benchmarks: sections of a few dozen keys of every type
// (the names "[Section<n>]", 38 keys and a comment each), blank lines between sections, CR LF
// ends; about 36 bytes a line.
namespace GameIniFile {

inline QByteArray generate(int lines) {
  static const char *const kPrefixes[] = {"b", "s", "i", "f", "u"};
  static const char *const kWords[] = {"Shadow", "Water",   "Grass",  "Distance", "Fade",  "Light",
                                       "Actor",  "Texture", "Buffer", "Reflect",  "Audio", "Size"};
  QByteArray out;
  out.reserve(42 * qsizetype(lines));
  int written = 0;
  for (int section = 0; written < lines; ++section) {
    out += "[Section" + QByteArray::number(section) + "]\r\n";
    ++written;
    for (int key = 0; key < 39 && written < lines; ++key, ++written) {
      const int n = section * 39 + key;
      if (key == 17) {
        out += ";" + QByteArray(kWords[n % 12]) + " settings below are read at start\r\n";
        continue;
      }
      out += QByteArray(kPrefixes[n % 5]) + kWords[n % 12] + kWords[(n / 12) % 12] +
             kWords[(n / 144) % 12] + QByteArray::number(n) + "=";
      switch (n % 5) {
      case 0:
        out += QByteArray::number(n % 2);
        break;
      case 1:
        out += "Data\\Textures\\Landscape" + QByteArray::number(n % 97) + ".dds";
        break;
      case 3:
        out += QByteArray::number(n % 1000) + ".5000";
        break;
      default:
        out += QByteArray::number(n * 7 % 100000);
      }
      out += "\r\n";
    }
    out += "\r\n"; // a blank line between sections, not a node
  }
  return out;
}

} // namespace GameIniFile
