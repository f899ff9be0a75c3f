// The save command of the tool bar and of the close question.

#include "app/ui/TFOblivionMain.h"

bool TFOblivionMain::Zapisz_INIExecute() {
  // Writing the document arrives with the INI tree; until then nothing is written.
  return false;
}
