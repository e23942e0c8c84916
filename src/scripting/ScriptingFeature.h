// The feature of this folder as the registry knows it (src/app/Features.cpp registers it).
#pragma once
#include <memory>

class Feature;

// Lua scripts, macros and external tools.
std::unique_ptr<Feature> MakeScriptingFeature();
