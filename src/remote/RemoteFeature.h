// The feature of this folder as the registry knows it (src/app/Features.cpp registers it).
#pragma once
#include <memory>

class Feature;

// Files on servers: connections, remote documents and their commands.
std::unique_ptr<Feature> MakeRemoteFeature();
