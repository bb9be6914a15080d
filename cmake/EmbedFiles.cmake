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
