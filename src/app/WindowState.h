#pragma once

#include <QString>

#include <optional>

// The main window's remembered size and search options: stored in the settings file, section
// "TFOblivionMain", as numbered keys "Line0", "Line1", ... each holding one quoted line
// "<name>=<number>".
struct WindowState {
  std::optional<int> Height;
  std::optional<int> Left;
  std::optional<int> Top;
  std::optional<int> Width;
  std::optional<int> DescriptionHeight; // the description area under the tree
  // 1 when the window was maximised (the five above are then its normal size); absent: normal.
  std::optional<int> Maximized;
  // The search strip's check boxes "Uwzględnij tylko całe nazwy" and "Uwzględnij wielkość liter":
  // 1 ticked, 0 not.
  std::optional<int> SearchWholeNames;
  std::optional<int> SearchMatchCase;

  // Nothing when the section does not exist; a property that is not stored stays empty.
  static std::optional<WindowState> Load(const QString &settingsFile);
  // Writes the stored properties and deletes the numbered keys that follow the last one written.
  // Throws VeldrError when the file cannot be written.
  void Save(const QString &settingsFile) const;
};
