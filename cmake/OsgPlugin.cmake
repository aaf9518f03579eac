# Reader plugins of the scene graph for the formats Debian's OpenSceneGraph lacks.
# dravik_osg_plugin(<name> SOURCES ... [LIBS ...]) builds the module "osgdb_<name>.so" into the
# plugin folder beside the programs ("osgPlugins-<version>", as osgDB names it), where the player
# finds it the first time a file of that format is read. Installed beside the programs too, so a
# copy of the program folder (the launcher's play folder) keeps its plugins.
set(DRAVIK_OSG_PLUGIN_FOLDER "osgPlugins-${OPENSCENEGRAPH_VERSION}")

function(dravik_osg_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  set(target osgdb_${name})
  add_library(${target} MODULE ${P_SOURCES})
  target_link_libraries(${target} PRIVATE dep::osg ${P_LIBS})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${DRAVIK_OSG_PLUGIN_FOLDER})
  dravik_target_defaults(${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR}/${DRAVIK_OSG_PLUGIN_FOLDER})
  set_property(GLOBAL APPEND PROPERTY DRAVIK_OSG_PLUGINS ${target})
endfunction()
