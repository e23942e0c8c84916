// What a save that never finished left (an ended process, a power cut): its journal is kept in the data
// folder, and the first window of the next start offers each left temporary file back to the user.
#pragma once

class WindowHost;

// The folder of the journal of running saves, in the data folder.
void StartSaveJournal();

// Reads the journal off the window's thread and then asks, one file at a time, whether to open the
// temporary file that a save of an ended process left, keep it or remove it: for a file that several
// saves left, the newest temporary file is offered once, and the notes of them all go with the answer.
// Nothing is removed unasked; a question closed without an answer ends the asking, and that file and
// the rest come again at the next start. The questions come through the message loop, over this window
// while it lives (else the latest one); a call while an offer is under way does nothing.
void OfferLeftSaves(WindowHost& window);

// Whether an offer is still under way: the journal being read, its questions asked, or the notes of
// answered questions being removed (which runs off the window's thread as well).
bool OfferingLeftSaves();
