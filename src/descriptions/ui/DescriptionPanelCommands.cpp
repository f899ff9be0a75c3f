// The description memo under the tree and its pop-up menu.

#include "app/ui/TFOblivionMain.h"

void TFOblivionMain::buildDescriptionPanel() {}
