// The scene graph's reader plugins built with the player (videos, and any other format Debian's
// OpenSceneGraph lacks) live in the plugin folder beside the program; osgDB loads each one the
// first time a file of its format is read.
#pragma once

// Puts the program's folder first on osgDB's library path, so its plugin folder is searched before
// the system's (once per process; later calls do nothing).
void UsePluginFolder();
