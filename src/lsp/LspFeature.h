// The feature of this folder as the registry knows it (src/app/Features.cpp registers it).
#pragma once
#include <memory>

class Feature;

// Language servers: diagnostics, completion, navigation and the Code commands.
std::unique_ptr<Feature> MakeLspFeature();
