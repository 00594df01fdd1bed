# cmake --install: the shared library with the model files beside it (it
# reads them from its own directory), the header, the command line with the
# language model of its page reader, the pkg-config file and the CMake package. The model must be trained first.
set(OVILEN_INSTALL_CMAKEDIR lib/cmake/ovilen)

install(TARGETS ovilen EXPORT ovilenTargets LIBRARY DESTINATION ${OVILEN_INSTALL_MODULEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/ovilen.h DESTINATION include)

if(OVILEN_TOOLS)
  set(OVILEN_TRAINED_FILES jpcode.uni jptree.dat jpprint.dat jpserht.dat jpprint2.dat)
  install(CODE "
    foreach(file ${OVILEN_TRAINED_FILES})
      if(NOT EXISTS \"${CMAKE_BINARY_DIR}/\${file}\")
        message(FATAL_ERROR \"${CMAKE_BINARY_DIR}/\${file} is missing: train the model first (cmake --build ${CMAKE_BINARY_DIR} --target model)\")
      endif()
    endforeach()")
  list(TRANSFORM OVILEN_TRAINED_FILES PREPEND ${CMAKE_BINARY_DIR}/)
  install(FILES ${OVILEN_TRAINED_FILES} DESTINATION ${OVILEN_INSTALL_MODULEDIR})
  install(TARGETS ovilen_cli RUNTIME DESTINATION bin)
  # The page reader's language model, looked for in the model directory.
  if(TARGET lm)
    install(FILES ${CMAKE_BINARY_DIR}/jpchars.lm DESTINATION ${OVILEN_INSTALL_MODULEDIR})
  endif()
  # And its Latin recogniser.
  if(TARGET latin)
    install(FILES ${CMAKE_BINARY_DIR}/latin.dat DESTINATION ${OVILEN_INSTALL_MODULEDIR})
  endif()
endif()

# The prefix is only known when installing (cmake --install --prefix P).
install(CODE "
  set(PROJECT_VERSION ${PROJECT_VERSION})
  set(OVILEN_INSTALL_MODULEDIR ${OVILEN_INSTALL_MODULEDIR})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/ovilen.pc.in ${CMAKE_BINARY_DIR}/ovilen.pc @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/ovilen.pc DESTINATION lib/pkgconfig)

include(CMakePackageConfigHelpers)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ovilenConfig.cmake.in ${CMAKE_BINARY_DIR}/ovilenConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ovilenConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(EXPORT ovilenTargets NAMESPACE ovilen:: DESTINATION ${OVILEN_INSTALL_CMAKEDIR})
install(FILES ${CMAKE_BINARY_DIR}/ovilenConfig.cmake ${CMAKE_BINARY_DIR}/ovilenConfigVersion.cmake
  DESTINATION ${OVILEN_INSTALL_CMAKEDIR})
