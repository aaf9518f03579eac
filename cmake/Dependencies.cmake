# Debian's packages, found once for the whole tree. Imported targets are named dep::<name>.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

find_package(OpenSceneGraph 3.6 REQUIRED
  COMPONENTS osg osgDB osgUtil osgViewer osgGA osgText osgAnimation osgShadow osgParticle osgFX osgSim)
add_library(dep::osg INTERFACE IMPORTED)
target_include_directories(dep::osg SYSTEM INTERFACE ${OPENSCENEGRAPH_INCLUDE_DIRS})
target_link_libraries(dep::osg INTERFACE ${OPENSCENEGRAPH_LIBRARIES} OpenThreads)

pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.3)
add_library(dep::lua ALIAS PkgConfig::LUA)

find_package(OpenGL REQUIRED)
find_package(X11 REQUIRED)
add_library(dep::x11 INTERFACE IMPORTED)
target_include_directories(dep::x11 SYSTEM INTERFACE ${X11_INCLUDE_DIR})
target_link_libraries(dep::x11 INTERFACE ${X11_LIBRARIES})

pkg_check_modules(GLUT REQUIRED IMPORTED_TARGET glut)
add_library(dep::glut ALIAS PkgConfig::GLUT)

pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal freealut)
add_library(dep::openal ALIAS PkgConfig::OPENAL)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile ogg)
add_library(dep::vorbis ALIAS PkgConfig::VORBIS)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
add_library(dep::sdl2 ALIAS PkgConfig::SDL2)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
add_library(dep::curl ALIAS PkgConfig::CURL)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
add_library(dep::cjson ALIAS PkgConfig::CJSON)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
add_library(dep::pugixml ALIAS PkgConfig::PUGIXML)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_library(dep::zip ALIAS PkgConfig::LIBZIP)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil libswresample)
add_library(dep::ffmpeg ALIAS PkgConfig::FFMPEG)

find_package(Qt5 COMPONENTS Core Gui Widgets LinguistTools)
if(DRAVIK_BENCH)
  find_package(benchmark REQUIRED)
endif()
