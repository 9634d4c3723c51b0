# The source's date, in seconds since the epoch: SOURCE_DATE_EPOCH when that is set, else the
# date of the checked-out commit, else (outside a git checkout) the time of configuring. Every
# date the build writes (the changelog, the metainfo's release, the front end's build stamp,
# the package's file times) is this one, so two builds of one commit are alike. The value is
# put into this configure run's environment, where string(TIMESTAMP) takes it, and into
# source-date-epoch in the build folder, for the steps that depend on it.
function(kalverin_source_date_epoch out)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
    # A new commit or another checkout configures again.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path HEAD --git-path logs/HEAD
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE git_files OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\n" ";" git_files "${git_files}")
    foreach(file ${git_files})
      if(EXISTS ${file})
        set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
      endif()
    endforeach()
    if(epoch STREQUAL "")
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
  endif()
  if(epoch STREQUAL "")
    string(TIMESTAMP epoch "%s" UTC)
    message(STATUS "No SOURCE_DATE_EPOCH and no commit: the build's dates are the time of configuring")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/source-date-epoch CONTENT "${epoch}\n")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()
