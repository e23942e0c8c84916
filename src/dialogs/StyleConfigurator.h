// The Style Configurator, as the window's commands call it. Until it exists a notice stands in for it.
#pragma once

class Frame;

void ShowStyleConfigurator(Frame* frame);
