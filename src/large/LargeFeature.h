// The features of this folder as the registry knows them (src/app/Features.cpp registers them).
#pragma once
#include <memory>

class Feature;

// The hex view of a document.
std::unique_ptr<Feature> MakeHexFeature();
// Large-file mode: documents read in pages.
std::unique_ptr<Feature> MakeLargeFeature();
