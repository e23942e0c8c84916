#include "search/Find.h"

void ApplyFindBatch(Frame*, LPARAM) {}
void FindAgain(Frame*, int) {}
void FindSelection(Frame*, int) {}
void GoToLineOrOffset(Frame*, int) {}
void ShowFindDialog(Frame*, int) {}
void StepFindResult(Frame*, int) {}
