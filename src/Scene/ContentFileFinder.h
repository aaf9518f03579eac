// Finds content files written on Windows: every model, image and texture read through the scene
// graph's registry first gets the exact lookup, then "\" as "/" with each path component matched
// case-insensitively, relative to the working folder and then to the folders of the reading
// options (the referring model's folder).
#pragma once

#include <osgDB/Callbacks>
#include <string>

class ContentFileFinder : public osgDB::FindFileCallback {
 public:
  std::string findDataFile(const std::string& filename, const osgDB::Options* options,
                           osgDB::CaseSensitivity caseSensitivity) override;

  // Installs one finder on the registry (once per process).
  static void Install();
};
