// The features of this folder as the registry knows them (src/app/Features.cpp registers them).
#pragma once
#include <memory>

class Feature;

// Filter Lines: the filter bar of a pane.
std::unique_ptr<Feature> MakeFilterFeature();
// Find, Replace, Find in Files and Mark.
std::unique_ptr<Feature> MakeFindFeature();
