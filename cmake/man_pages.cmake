# Installs files gzipped as Debian wants them (gzip -9n: the smallest, with
# no name or time stamp inside, so that two builds give the same bytes).

# sima2mif_install_gzipped(FILE DESTINATION [NAME])
#   installs FILE as DESTINATION/NAME.gz (NAME: FILE's own name), compressed
#   when the project is built.
function(sima2mif_install_gzipped file destination)
  get_filename_component(name "${file}" NAME)
  if(ARGC GREATER 2)
    set(name "${ARGV2}")
  endif()
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${file}")
  set(out "${PROJECT_BINARY_DIR}/gzipped/${rel}.gz")
  get_filename_component(out_dir "${out}" DIRECTORY)
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND sh -c "gzip -9nc \"$1\" >\"$2\"" sh "${file}" "${out}"
    DEPENDS "${file}"
    COMMENT "gzip ${rel}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "gzip_${rel}" target)
  add_custom_target(${target} ALL DEPENDS "${out}")
  install(FILES "${out}" DESTINATION "${destination}" RENAME "${name}.gz")
endfunction()

# sima2mif_install_man_pages(DATA_DIR)
#   installs every manual page below DATA_DIR, gzipped, where man finds it:
#     NAME.N                     -> man/manN/NAME.N.gz
#     LANG/NAME.N, NAME.LANG.N   -> man/LANG/manN/NAME.N.gz
#   (N a section 1-9; LANG a language such as ja or ja_JP; folders named man
#   or manN in the path are left out of LANG, so data/man/ja/man1/NAME.1 is
#   the Japanese page too).
function(sima2mif_install_man_pages data_dir)
  file(GLOB_RECURSE pages RELATIVE "${data_dir}" CONFIGURE_DEPENDS "${data_dir}/*.[1-9]")
  foreach(page IN LISTS pages)
    get_filename_component(name "${page}" NAME)
    get_filename_component(dir "${page}" DIRECTORY)
    string(REGEX REPLACE "^.*\\.([1-9])$" "\\1" section "${name}")
    set(lang "")
    if(name MATCHES "^(.+)\\.([a-z][a-z](_[A-Z][A-Z])?)\\.[1-9]$")
      set(lang "${CMAKE_MATCH_2}")
      set(name "${CMAKE_MATCH_1}.${section}")
    endif()
    string(REGEX REPLACE "(^|/)man[1-9]?(/|$)" "\\2" dir "${dir}")
    string(REGEX REPLACE "^/|/$" "" dir "${dir}")
    if(dir)
      set(lang "${dir}")
    endif()
    if(lang)
      set(destination "${CMAKE_INSTALL_MANDIR}/${lang}/man${section}")
    else()
      set(destination "${CMAKE_INSTALL_MANDIR}/man${section}")
    endif()
    sima2mif_install_gzipped("${data_dir}/${page}" "${destination}" "${name}")
  endforeach()
endfunction()
