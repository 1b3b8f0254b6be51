# One QML module per subsystem folder.
#
#   sheaf_qml_module(TARGET URI Sheaf.<Name> [IMPORTS <module target>...])
#
# Makes TARGET the backing library of the QML module URI, built from the folder's qml/: every
# qml/*.qml file, the pictures of qml/images/, and the C++ files of qml/ (Qt Quick items, helpers
# only screens use, and the QML_FOREIGN registrations of the subsystem's view-models). TARGET is
# made (a static library) unless it exists already: a subsystem whose C++ library only the
# application links (ui, settings, app) is its own backing library; one that the command line links
# too (browser, viewer, ink, signatures) gets a separate <subsystem>_qml target linking it, so the
# command line never takes the compiled QML and its Qt Quick dependencies.
#
# The module's files land in the program's resources under qrc:/<URI as a folder>/ (qml/ inside
# it), its qmldir and type description in <build>/qml/<URI as a folder>/, where the QML compiler
# and qmllint of every other module find them. A program loads modules with "qrc:/" as an import
# path and links the plugin target, TARGETplugin, of every module it loads (Qt 6.4: no
# loadFromModule). IMPORTS names the backing targets of the modules this one imports, which must be
# below it (ui < settings < browser < signatures, ink < viewer < app); their plugins come along,
# so linking the top module's plugin links every module below it. Files of another module that are
# loaded on demand (to keep their imports out of the launch) are reached through the URLs that
# module publishes, never through a path of its own.
set(QT_QML_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml)

function(sheaf_qml_module target)
  cmake_parse_arguments(M "" "URI" "IMPORTS" ${ARGN})
  file(GLOB qml_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} qml/*.qml)
  file(GLOB images CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} qml/images/*.svg qml/images/*.png)
  file(GLOB sources CONFIGURE_DEPENDS qml/*.cpp qml/*.h)
  # Singletons: files that start with "pragma Singleton".
  foreach(file ${qml_files})
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${file} singleton REGEX "^pragma Singleton")
    if(singleton)
      set_source_files_properties(${file} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
  endforeach()
  if(NOT TARGET ${target})
    add_library(${target} STATIC)
  endif()
  # The tooling resolves the C++ types this module's types name (a property typed with another
  # module's view-model) in the modules it depends on.
  set(dependencies QtQuick)
  foreach(imported ${M_IMPORTS})
    get_target_property(imported_uri ${imported} QT_QML_MODULE_URI)
    list(APPEND dependencies ${imported_uri})
  endforeach()
  qt_add_qml_module(${target}
    URI ${M_URI}
    VERSION 1.0
    RESOURCE_PREFIX /
    QML_FILES ${qml_files}
    RESOURCES ${images}
    SOURCES ${sources}
    # The C++ types hand Qt Quick's types (colours, items) to QML: tooling reads those from here.
    DEPENDENCIES ${dependencies}
    NO_PLUGIN_OPTIONAL
  )
  # The type registrations include the headers of qml/ by their names.
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/qml)
  target_link_libraries(${target} PUBLIC Qt6::Quick)
  foreach(imported ${M_IMPORTS})
    target_link_libraries(${target} PUBLIC ${imported} ${imported}plugin)
  endforeach()
endfunction()
