# pixkit_install_man_pages(COMPONENT component PAGES page...)
# Installs each manual page (NAME.SECTION) gzip-compressed, as Debian
# installs them, into man/manSECTION. The compressed copies are made at build
# time (gzip -n: no name or time stamp, so the same page gives the same
# bytes). Every other name the page's NAME section gives (the calls a
# section-3 page describes) becomes a link to it, so that `man DGifGetLine`
# finds its page.
find_program(PIXKIT_GZIP gzip REQUIRED)
function(pixkit_install_man_pages)
  cmake_parse_arguments(ARG "" "COMPONENT" "PAGES" ${ARGN})
  foreach(page ${ARG_PAGES})
    get_filename_component(source ${page} ABSOLUTE)
    get_filename_component(name ${page} NAME)
    string(REGEX MATCH "[^.]+$" section ${name})
    set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${PIXKIT_GZIP} -9nc ${source} > ${compressed}
      DEPENDS ${source}
      VERBATIM)
    add_custom_target(man_${name} ALL DEPENDS ${compressed})
    set(links)
    file(READ ${source} text)
    if(text MATCHES "\n\\.SH NAME\n([^\\]*)\\\\-")
      string(REGEX REPLACE "[ \n]" "" names "${CMAKE_MATCH_1}")
      string(REPLACE "," ";" names "${names}")
      string(REGEX REPLACE "\\.[^.]+$" "" own ${name})
      list(REMOVE_ITEM names ${own})
      foreach(alias ${names})
        set(link ${PROJECT_BINARY_DIR}/man/${alias}.${section}.gz)
        file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
        file(CREATE_LINK ${name}.gz ${link} SYMBOLIC)
        list(APPEND links ${link})
      endforeach()
    endif()
    install(FILES ${compressed} ${links} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${ARG_COMPONENT})
  endforeach()
endfunction()
