// The features of this folder as the registry knows them (src/app/Features.cpp registers them).
#pragma once
#include <memory>

class Feature;

// Text clips and templates.
std::unique_ptr<Feature> MakeClipsFeature();
// The clipboard history.
std::unique_ptr<Feature> MakeClipboardHistoryFeature();
// Projects and the project panel, the folders opened into the Folder Workspace, and the session's project.
std::unique_ptr<Feature> MakeProjectsFeature();
