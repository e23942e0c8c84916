// The feature of this folder as the registry knows it (src/app/Features.cpp registers it).
#pragma once
#include <memory>

class Feature;

// Git: change marks, blame notes and the Git commands.
std::unique_ptr<Feature> MakeGitFeature();
