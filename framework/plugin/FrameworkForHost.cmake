# kv_plugin_framework(<target> <host-version>)
# Adds the plug-in framework to a plug-in's shared library, built for one host
# generation (13, 14 or 15): the framework's sources, its dialog toolkit and
# the exported entry "main" go into the target itself; the plug-in side of the
# dialog manager's kit is linked from its library. The target is made to
# export "main" only. Plug-ins link everything else statically.
#
# The framework is compiled in two parts so that every plug-in and every
# generation share what does not differ between them:
#   kv_framework_neutral        the sources that do not look at the host
#                               generation, compiled once for all plug-ins;
#   kv_framework_host_<version> the sources that include QXW_HostVersion.h,
#                               compiled once per generation.
# A source belongs to the second part when it names QXW_HostVersion.h or
# KV_HOST_VERSION itself. The neutral part is compiled with KV_HOST_NEUTRAL,
# under which QXW_HostVersion.h stops the build, so a source that reaches the
# generation through another header cannot slip into the shared part unseen.
# Both are object libraries: a plug-in links every framework object, as it
# did when the sources were its own.
#
# The plug-in's own sources still see KV_HOST_VERSION; sources of a plug-in
# that do not depend on it can go into an object library of their own,
# compiled once, with kv_plugin_neutral_objects().

# The compile settings every part of a plug-in shares.
function(kv_plugin_compile_settings target)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE platform_admkit platform_hostapi platform_system
                                          designlib_runtime)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# kv_plugin_neutral_objects(<target> <sources>...)
# An object library of plug-in sources that do not depend on the host
# generation, for a plug-in of each generation to take with
# target_sources(<plug-in> PRIVATE $<TARGET_OBJECTS:<target>>).
function(kv_plugin_neutral_objects target)
  add_library(${target} OBJECT ${ARGN})
  kv_plugin_compile_settings(${target})
  target_compile_definitions(${target} PRIVATE KV_HOST_NEUTRAL)
endfunction()

# kv_plugin_part(<target> <folder> [deps...])
# One part of a plug-in (its core, ui or plugin folder, or the plug-ins'
# shared folder): every .cpp directly in <folder>, compiled once for all host
# generations as kv_plugin_neutral_objects() does, so that a part reaching
# the host generation stops the build instead of being compiled as one
# generation into all of them. Each plug-in build and each test takes the
# objects of every part it needs by linking the part itself. The framework
# rows among <deps> give their headers only: each plug-in build compiles the
# framework of its own generation into itself, and the tests link one.
function(kv_plugin_part target folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  kv_plugin_neutral_objects(${target} ${sources})
  set(libraries)
  foreach(dep IN LISTS ARGN)
    if(NOT dep MATCHES "^framework_")
      list(APPEND libraries ${dep})
    endif()
  endforeach()
  if(libraries)
    target_link_libraries(${target} PUBLIC ${libraries})
  endif()
endfunction()

function(kv_plugin_framework_parts version)
  if(NOT TARGET kv_framework_neutral)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/framework/plugin/*.cpp
         ${CMAKE_SOURCE_DIR}/framework/dialogs/*.cpp)
    set(neutral)
    set(per_version)
    foreach(source IN LISTS sources)
      file(STRINGS ${source} mentions REGEX "QXW_HostVersion\\.h|KV_HOST_VERSION" LIMIT_COUNT 1)
      if(mentions)
        list(APPEND per_version ${source})
      else()
        list(APPEND neutral ${source})
      endif()
    endforeach()
    # The entry "main" is compiled into each plug-in, never into the test
    # library, and does not depend on the generation either.
    list(APPEND neutral ${CMAKE_SOURCE_DIR}/framework/plugin/export/QXW_PluginExport.cpp)
    kv_plugin_neutral_objects(kv_framework_neutral ${neutral})
    set_property(GLOBAL PROPERTY KV_FRAMEWORK_PER_VERSION_SOURCES ${per_version})
  endif()
  if(NOT TARGET kv_framework_host_${version})
    get_property(per_version GLOBAL PROPERTY KV_FRAMEWORK_PER_VERSION_SOURCES)
    add_library(kv_framework_host_${version} OBJECT ${per_version})
    kv_plugin_compile_settings(kv_framework_host_${version})
    target_compile_definitions(kv_framework_host_${version} PRIVATE KV_HOST_VERSION=${version})
  endif()
endfunction()

function(kv_plugin_framework target version)
  kv_plugin_framework_parts(${version})
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:kv_framework_neutral>
                                   $<TARGET_OBJECTS:kv_framework_host_${version}>)
  kv_plugin_compile_settings(${target})
  target_compile_definitions(${target} PRIVATE KV_HOST_VERSION=${version})
  set_target_properties(${target} PROPERTIES PREFIX "")
  # Static libraries are not compiled hidden; the version script keeps them
  # from being exported all the same.
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/framework/plugin/export/plugin.map -Wl,-z,defs)
endfunction()
