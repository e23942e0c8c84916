// The feature of this folder as the registry knows it (src/app/Features.cpp registers it).
#pragma once
#include <memory>

class Feature;

// The program's dialogs: palette, preferences, printing, styles, windows and About.
std::unique_ptr<Feature> MakeDialogsFeature();
