/*
 * Replaces the scene graph registry's file search with one that falls back on
 * Platform::FindContentPath. The fallback is used only when the registry's own search returns
 * nothing. Install puts a single instance in place.
 */
#include "Scene/ContentFileFinder.h"

#include <osgDB/Options>
#include <osgDB/Registry>

#include "os/Os.h"

std::string ContentFileFinder::findDataFile(const std::string& filename, const osgDB::Options* options,
                                            osgDB::CaseSensitivity caseSensitivity) {
  osgDB::Registry* registry = osgDB::Registry::instance();
  std::string found = registry->findDataFileImplementation(filename, options, caseSensitivity);
  // An exact hit from the registry wins. An empty name returns empty before filename[0] is read
  // below.
  if (!found.empty() || filename.empty()) return found;
  if (auto p = Platform::FindContentPath(filename)) return *p;
  // Names starting with either slash get only the plain lookup above. Relative names are also
  // tried against each folder of the options, then against the registry's data path.
  const bool relative = filename[0] != '/' && filename[0] != '\\';
  if (!relative) return std::string();
  if (options) {
    for (const std::string& dir : options->getDatabasePathList())
      if (auto p = Platform::FindContentPath(filename, dir)) return *p;
  }
  for (const std::string& dir : registry->getDataFilePathList())
    if (auto p = Platform::FindContentPath(filename, dir)) return *p;
  return std::string();
}

void ContentFileFinder::Install() {
  osgDB::Registry* registry = osgDB::Registry::instance();
  // The dynamic_cast stops Install from replacing a finder that is already installed, so repeated
  // calls leave only one.
  if (!dynamic_cast<ContentFileFinder*>(registry->getFindFileCallback()))
    registry->setFindFileCallback(new ContentFileFinder);
}
