# The distribution's build flags for everything compiled here: fortified functions, the stack
# protector, format checks, full RELRO with immediate binding, and source and build folders
# mapped out of debug information and file names, so the binaries do not depend on where they
# were built. Taken from dpkg-buildflags with every hardening feature on, where dpkg-dev is
# installed; the same set otherwise. Optimisation and debug information stay the build type's.
function(kalverin_add_distribution_flags)
  find_program(KALVERIN_DPKG_BUILDFLAGS dpkg-buildflags)
  if(KALVERIN_DPKG_BUILDFLAGS)
    string(STRIP "$ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all" options)
    foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
      # Run in the source folder: that is the folder its file-prefix map takes out.
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${options}"
                ${KALVERIN_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^-(O.*|g)$")
      set(${kind} ${flags})
    endforeach()
  else()
    set(CPPFLAGS -D_FORTIFY_SOURCE=2)
    set(CFLAGS -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -fstack-protector-strong -Wformat -Werror=format-security)
    set(CXXFLAGS ${CFLAGS})
    set(LDFLAGS -Wl,-z,relro -Wl,-z,now)
  endif()
  # The build folder may lie outside the source folder; the last map that matches wins.
  list(APPEND CFLAGS -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
  list(APPEND CXXFLAGS -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
  add_compile_options(${CPPFLAGS} "$<$<COMPILE_LANGUAGE:C>:${CFLAGS}>" "$<$<COMPILE_LANGUAGE:CXX>:${CXXFLAGS}>")
  add_link_options(${LDFLAGS})
endfunction()
