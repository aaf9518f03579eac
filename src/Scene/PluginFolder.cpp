/*
 * Puts the program's folder at the front of osgDB's library path, at most once per process.
 */
#include "Scene/PluginFolder.h"

#include <osgDB/Registry>

#include "os/Os.h"

void UsePluginFolder() {
  static const bool added = [] {
    osgDB::Registry::instance()->getLibraryFilePathList().push_front(Platform::ProgramFolder());
    return true;
  }();
  (void)added;
}
