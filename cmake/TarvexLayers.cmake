# Each folder of src/ is a library of its own, and what a library may use is what it links:
#  - its include root shows that folder alone, so an include of a folder it does not link (one
#    above it) does not compile;
#  - every header is compiled once on its own with what its library sees, so an upward include
#    in a header no source of the library includes does not compile either;
#  - every object of the library is linked into a program with only the libraries it links,
#    so a call into a folder above it does not link.
# The checks are built with everything else (the engine's build under ThreadSanitizer leaves
# them out: the plain and sanitizer builds make them).

set(TARVEX_ROOTS_DIR ${CMAKE_BINARY_DIR}/include-roots)
set(TARVEX_CHECKS_DIR ${CMAKE_BINARY_DIR}/layer-checks)

# Gives target the include root of the folder of src/ it is built from: a directory of the
# build tree holding a link named like the folder (platform/core → src/platform/core), so that
# includes keep their "platform/core/String.h" spelling. With HEADERS the root holds only those
# headers of the folder (the window-free part of a folder whose other part has windows). A
# library's root goes to whatever links it; a program's is its own.
function(tarvex_include_root target folder)
  cmake_parse_arguments(R "" "" "HEADERS" ${ARGN})
  set(root ${TARVEX_ROOTS_DIR}/${target})
  set(source ${PROJECT_SOURCE_DIR}/src/${folder})
  # The root holds links only: removing it never follows them into the sources.
  file(REMOVE_RECURSE ${root})
  if(R_HEADERS)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS R_HEADERS)
      file(CREATE_LINK ${source}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
    set(headers ${R_HEADERS})
  else()
    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h)
    # Headers another library of the folder shows are checked there.
    get_property(shown GLOBAL PROPERTY TARVEX_SHOWN_${folder})
    if(shown)
      list(REMOVE_ITEM headers ${shown})
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY TARVEX_SHOWN_${folder} ${headers})
  list(TRANSFORM headers PREPEND ${folder}/)
  set_property(TARGET ${target} PROPERTY TARVEX_HEADERS ${headers})

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# The checks of a library (or a program) whose links are all declared: each header of its root
# compiled alone, as the library's own sources are; and, for a library, all its objects linked
# with what it links. SUPPLIED_BY names what the program supplies to a library that declares
# it and does not define it (the hold and loop watches core declares, which the window program
# takes from tarvex_platform_hold and tarvex-cli defines itself).
function(tarvex_check_layer target)
  if(TARVEX_ENGINE_ONLY)
    return()
  endif()
  cmake_parse_arguments(C "" "" "SUPPLIED_BY" ${ARGN})
  get_target_property(links ${target} LINK_LIBRARIES)
  if(NOT links)
    set(links "")
  endif()

  get_target_property(headers ${target} TARVEX_HEADERS)
  if(headers)
    set(sources "")
    foreach(header IN LISTS headers)
      set(source ${TARVEX_CHECKS_DIR}/${target}/${header}.cpp)
      file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n" @ONLY)
      list(APPEND sources ${source})
    endforeach()
    add_library(${target}_headers OBJECT ${sources})
    target_include_directories(${target}_headers
      PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target}_headers
      PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_link_libraries(${target}_headers PRIVATE ${links})
  endif()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set(main ${TARVEX_CHECKS_DIR}/LinkCheckMain.cpp)
    file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n" @ONLY)
    add_executable(${target}_links ${main})
    target_link_libraries(${target}_links
      PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>" ${C_SUPPLIED_BY})
  endif()
endfunction()
