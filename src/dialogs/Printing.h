// Printing the active document and the page setup, as the window's commands call them. Until
// printing exists each shows a notice instead.
#pragma once

class Frame;

void Print(Frame* frame);
void PrintOptions(Frame* frame);
