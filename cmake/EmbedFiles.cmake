# Files built into a program: an assembler source that includes each file's
# bytes, between the symbols <prefix>_<i>_start and <prefix>_<i>_end, i
# counting the files from 0 in the order given. Add OUTPUT to a target's
# sources; a changed file rebuilds it, since the assembler does not report
# the files it includes and the source names them itself.
function(velmora_embed_files)
  cmake_parse_arguments(EMBED "" "OUTPUT;PREFIX" "FILES" ${ARGN})
  set(assembly "/* Made by cmake/EmbedFiles.cmake. */\n")
  if(WIN32)
    # PE/COFF knows no stack note; read-only data goes into .rdata.
    string(APPEND assembly "\t.section .rdata$${EMBED_PREFIX},\"dr\"\n")
  else()
    string(APPEND assembly "\t.section .note.GNU-stack,\"\",%progbits\n")
    string(APPEND assembly "\t.section .rodata.${EMBED_PREFIX},\"a\"\n")
  endif()
  set(index 0)
  foreach(file IN LISTS EMBED_FILES)
    string(APPEND assembly
      "\t.balign 16\n"
      "\t.globl ${EMBED_PREFIX}_${index}_start\n"
      "${EMBED_PREFIX}_${index}_start:\n"
      "\t.incbin \"${file}\"\n"
      "\t.globl ${EMBED_PREFIX}_${index}_end\n"
      "${EMBED_PREFIX}_${index}_end:\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(GENERATE OUTPUT ${EMBED_OUTPUT} CONTENT "${assembly}")
  set_source_files_properties(${EMBED_OUTPUT} PROPERTIES OBJECT_DEPENDS "${EMBED_FILES}")
endfunction()

# The pictures the dialogs show, as the system's dialogs take them: on Linux
# the PNG files themselves, which GTK reads; on Windows each turned at build
# time into an icon resource (a 32-bit DIB with its mask, cmake/dib_icon.py),
# whose rows and channels are the ones the system's bitmaps have. Sets
# `variable` to the files to embed, in the order given; add them to the
# sources of the target that embeds them, so that they are made first.
function(velmora_dialog_pictures variable)
  if(NOT WIN32)
    set(${variable} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(made)
  foreach(picture IN LISTS ARGN)
    get_filename_component(name ${picture} NAME_WE)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.icon)
    add_custom_command(OUTPUT ${output}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/dib_icon.py ${picture} ${output}
      DEPENDS ${picture} ${PROJECT_SOURCE_DIR}/cmake/dib_icon.py
      COMMENT "Making the icon resource of ${name}.png"
      VERBATIM)
    list(APPEND made ${output})
  endforeach()
  set(${variable} ${made} PARENT_SCOPE)
endfunction()
