# Sources are collected per folder, so adding a file needs no edit here. `mode` is GLOB for the
# folders themselves or GLOB_RECURSE for whole trees (the application has one subfolder per area).
function(skrib_glob_sources out mode)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(${mode} found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(skrib_sources out)
  skrib_glob_sources(files GLOB ${ARGN})
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(skrib_sources_recursive out)
  skrib_glob_sources(files GLOB_RECURSE ${ARGN})
  set(${out} ${files} PARENT_SCOPE)
endfunction()
