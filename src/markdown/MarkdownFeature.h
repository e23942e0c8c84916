// The features of this folder as the registry knows them (src/app/Features.cpp registers them).
#pragma once
#include <memory>

class Feature;

// The Markdown preview beside the panes or as a reading view.
std::unique_ptr<Feature> MakePreviewFeature();
// The Markdown editing commands and keys.
std::unique_ptr<Feature> MakeMarkdownFeature();
