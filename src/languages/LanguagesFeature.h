// The features of this folder as the registry knows them (src/app/Features.cpp registers them).
#pragma once
#include <memory>

class Feature;

// Log files: their highlights, time jumps and the followed tail.
std::unique_ptr<Feature> MakeLogsFeature();
// CSV files: their columns.
std::unique_ptr<Feature> MakeCsvFeature();
// Spelling suggestions in the editor's context menu.
std::unique_ptr<Feature> MakeSpellingFeature();
