# dravik_unit_test(<name> SOURCES <files...> LIBS <targets...> [XVFB])
# One GoogleTest program and one ctest entry labelled "unit". XVFB: the test needs a display
# (without DISPLAY it starts an X server of its own: UsePrivateXvfb in tests/support).
function(dravik_unit_test name)
  cmake_parse_arguments(T "XVFB" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} dravik_test_support GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE DRAVIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    DRAVIK_BUILD_DIR="${CMAKE_BINARY_DIR}")
  dravik_target_defaults(${name})
  # GoogleTest assertions after a bare if read as a dangling else.
  target_compile_options(${name} PRIVATE -Wno-dangling-else)
  add_test(NAME unit.${name} COMMAND ${name})
  set_tests_properties(unit.${name} PROPERTIES LABELS unit TIMEOUT 300
    ENVIRONMENT "ALSOFT_DRIVERS=null;LANG=C")
endfunction()

# Our RTI refusing service calls from inside callbacks (off by default).
set(dravik_refusing "DRAVIK_RTI_REFUSE_CALLS_IN_CALLBACKS=1")

# dravik_refusing_unit_test(<name>): the unit test <name> once more, on our RTI refusing service
# calls from inside callbacks.
function(dravik_refusing_unit_test name)
  add_test(NAME unit.${name}.refusing COMMAND ${name})
  set_tests_properties(unit.${name}.refusing PROPERTIES LABELS unit TIMEOUT 300
    ENVIRONMENT "ALSOFT_DRIVERS=null;LANG=C;${dravik_refusing}")
endfunction()
