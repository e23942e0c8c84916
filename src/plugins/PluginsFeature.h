// The features of this folder as the registry knows them (src/app/Features.cpp registers them).
#pragma once
#include <memory>

class Feature;

// Checking for, downloading and installing updates, and the update bar.
std::unique_ptr<Feature> MakeUpdatesFeature();
// Plug-ins: their commands, scripts and the catalogue.
std::unique_ptr<Feature> MakePluginsFeature();
