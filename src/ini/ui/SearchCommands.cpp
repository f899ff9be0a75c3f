// The search strip under the tree.

#include "app/ui/TFOblivionMain.h"

void TFOblivionMain::connectSearchCommands() {}
