#pragma once

class QMenu;
class QWidget;

// Alt+letter keys of menu items. The program's own items carry theirs in their captions ("&Dodaj");
// items made from names (games, languages) and captions a translation gave without one get theirs
// here, so that every item of a menu can be reached by a letter of its own.
namespace Mnemonics {

// Gives each item of the menu (or menu bar) that has no letter of its own, or one an item before
// it took, the first free letter or digit of its caption, a word's first letter before the others.
// An item whose caption holds no free letter stays as it is.
void complete(QWidget *menu);

// Completes the menu and every menu under it each time it is about to be shown, so items added or
// renamed later are covered.
void keepComplete(QMenu *menu);

} // namespace Mnemonics
