# Warnings and sanitizer flags shared by every target of the project.
add_library(songs_build_flags INTERFACE)
# -Wshadow=local (a local hiding another local) is GCC's alone. Clang's -Wshadow also flags a
# parameter named like the field it sets and a local named like a file-scope constant, which this
# code does on purpose, so clang builds go without it and the GCC builds keep the check.
target_compile_options(songs_build_flags INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
if(SONGS_WERROR)
  target_compile_options(songs_build_flags INTERFACE -Werror)
endif()
if(SONGS_SANITIZE)
  target_compile_options(songs_build_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(songs_build_flags INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(songs_build_flags INTERFACE ${PROJECT_BINARY_DIR}/generated)

# songs_include_root(<target> <folder>)
# Makes src/<folder> reachable as "<folder>/..." from <target> and from what links it, and from
# nothing else: each folder gets an include root of its own (a folder holding one link to it), so a
# file can include a header only of the layers its library links.
function(songs_include_root target folder)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# songs_library(<name> [DEPS <targets...>])
# A static library made of every .cpp in the calling folder.
function(songs_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC songs_build_flags ${ARG_DEPS})
endfunction()

# songs_test(<name> [DEPS <targets...>])
# One GoogleTest executable made of every .cpp in the calling folder, registered with CTest.
function(songs_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE songs_build_flags ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Helpers shared by several test folders live in tests/support.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    SONGS_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SONGS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
