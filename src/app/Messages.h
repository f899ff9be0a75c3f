#pragma once

#include <QString>
#include <QStringList>

// The numbered table of texts behind every message box and some dialog titles, and its one-piece
// text form that a translation replaces as a whole.
class MessageTable {
public:
  static constexpr int kFilledCount = 29;
  // Entries a translated table must give (0..27); entry 28 is the terminator "?".
  static constexpr int kTranslatedCount = 28;

  // Empties the table and fills it with the built-in Polish texts.
  void FillMessages();
  // The one-piece form of the current table: every entry followed by CR LF.
  void BuildMessagesText();
  // Makes the table again from MessagesText; see the .cpp for the rules.
  void RebuildMessages();

  // Entry n, or an empty text when the table holds no such entry.
  QString message(int n) const { return Messages.value(n); }

  QStringList Messages;
  QString MessagesText;
};
