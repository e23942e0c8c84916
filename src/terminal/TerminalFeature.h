// The feature of this folder as the registry knows it (src/app/Features.cpp registers it).
#pragma once
#include <memory>

class Feature;

// The terminal panel and its commands.
std::unique_ptr<Feature> MakeTerminalFeature();
