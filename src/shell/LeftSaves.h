// What a save that never finished left (an ended process, a power cut): its journal is kept in the data
// folder, and the first window of the next start offers each left temporary file back to the user.
#pragma once

class WindowHost;

// The folder of the journal of running saves, in the data folder.
void StartSaveJournal();

// Asks, for each temporary file that a save of an ended process left, whether to open it, keep it or
// remove it; nothing is removed unasked, and a question closed without an answer comes again at the
// next start.
void OfferLeftSaves(WindowHost& window);
