# What `cmake --install` puts under a prefix: the libraries, the plug-in module, printmatch, the
# public headers, a CMake package (find_package(stelvane CONFIG)) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(QV_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/stelvane)
set(QV_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/stelvane)

# Installed binaries find their neighbours relative to themselves, wherever the prefix lies.
set_target_properties(stelvane PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(imaging PROPERTIES INSTALL_RPATH "$ORIGIN/..")

install(TARGETS qvbase stelvane imagemodel dermalyn EXPORT stelvaneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS imaging EXPORT stelvaneTargets LIBRARY DESTINATION ${QV_MODULE_DIR})
install(TARGETS printmatch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(dir base foundation imagemodel dermalyn)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION ${QV_INSTALL_INCLUDEDIR}/${dir}
    FILES_MATCHING PATTERN "*.h")
endforeach()
# The labeling operator hands these to a host through its "labels" port.
install(FILES ${PROJECT_SOURCE_DIR}/operators/morphology/pixel_group.h
  DESTINATION ${QV_INSTALL_INCLUDEDIR}/operators/morphology)

install(EXPORT stelvaneTargets NAMESPACE stelvane:: DESTINATION ${QV_PACKAGE_DIR})
set(QV_MODULE_FILE ${QV_MODULE_DIR}/imaging${CMAKE_SHARED_MODULE_SUFFIX})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/stelvaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/stelvaneConfig.cmake
  INSTALL_DESTINATION ${QV_PACKAGE_DIR}
  PATH_VARS QV_MODULE_FILE)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/stelvaneConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/stelvaneConfig.cmake ${PROJECT_BINARY_DIR}/stelvaneConfigVersion.cmake
  DESTINATION ${QV_PACKAGE_DIR})

configure_file(${PROJECT_SOURCE_DIR}/cmake/stelvane.pc.in ${PROJECT_BINARY_DIR}/stelvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/stelvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
