# Installs the build into PREFIX and checks that every file lands where the README and the man
# pages say, and nothing else: cmake -DBUILD_DIR=... -DPREFIX=... -DFONTS=ON|OFF -P this file.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected bin/volmi bin/volmi-mkfont bin/volmi-shot bin/volmi-window
    share/man/man1/volmi-mkfont.1 share/man/man1/volmi-shot.1 share/man/man1/volmi-window.1
    share/man/man1/volmi.1)
if(FONTS)
  list(APPEND expected share/volmi/k1font16.fnt share/volmi/k2font16.fnt)
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

# The font files are whole: 4418 and 3478 glyphs of 32 bytes.
if(FONTS)
  foreach(file_and_size k1font16.fnt:141376 k2font16.fnt:111296)
    string(REPLACE ":" ";" pair ${file_and_size})
    list(GET pair 0 name)
    list(GET pair 1 size)
    file(SIZE ${PREFIX}/share/volmi/${name} actual)
    if(NOT actual EQUAL size)
      message(FATAL_ERROR "${name} has ${actual} bytes, not ${size}")
    endif()
  endforeach()
endif()
# Wherever they are installed, volmi and volmi-window look for the font files in the prefix's
# share/volmi, before the system's data directories.
foreach(program volmi volmi-window)
  execute_process(COMMAND ${PREFIX}/bin/${program} --help OUTPUT_VARIABLE help
                  RESULT_VARIABLE status)
  string(FIND "${help}" "\n    ${PREFIX}/share/volmi\n" at)
  string(FIND "${help}" "\n    /usr/share/volmi\n" system_at)
  if(NOT status EQUAL 0 OR at EQUAL -1 OR (NOT system_at EQUAL -1 AND system_at LESS at))
    message(FATAL_ERROR "${program} --help does not list ${PREFIX}/share/volmi first:\n${help}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
