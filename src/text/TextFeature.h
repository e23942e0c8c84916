// The feature of this folder as the registry knows it (src/app/Features.cpp registers it).
#pragma once
#include <memory>

class Feature;

// The text commands, word highlighting and completion, and file compare.
std::unique_ptr<Feature> MakeTextFeature();
