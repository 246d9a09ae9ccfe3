// Shell pieces whose features come later (or from another branch of work):
// they do nothing yet. Delete a line here when the real one lands.
#include "shell/shell.h"

void HandleDroppedFiles(uint16_t drop) { FinishDrop(drop); }
void EndSlideShow() {}
