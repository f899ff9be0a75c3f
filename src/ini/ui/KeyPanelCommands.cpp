// The key edit panel.

#include "app/ui/TFOblivionMain.h"

void TFOblivionMain::buildKeyPanel() {}
