// The feature of this folder as the registry knows it (src/app/Features.cpp registers it).
#pragma once
#include <memory>

class Feature;

// The AI commands, their answers and the review of a proposed change.
std::unique_ptr<Feature> MakeAiFeature();
