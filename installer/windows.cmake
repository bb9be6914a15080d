# The Windows installer's payload, included by installer/CMakeLists.txt: the
# files as resources of setup_velmora itself, file i of the type named
# "RT_RCDATA" with the id 144 + i, and in the string table the count (104)
# and each file's name (200 + i), all from the one list below. The screen
# saver is the Windows build's own. There is no velmora-wallpaper: the
# desktop background it keeps is a service of Linux desktops, so this payload
# has ten files, and setup offers no background (PayloadCarriesFile).
velmora_payload_program(velmora Velmora.scr)

# The read-me and licence texts as Windows users read them: their Windows
# sections, with CR LF line ends and a byte-order mark (system_text.cmake).
set(payload_texts)
foreach(name readme.txt readme_ru.txt license.txt)
  velmora_payload_text(${name} WINDOWS)
  list(APPEND payload_texts ${payload_text})
endforeach()

set(payload_files ${payload_dir}/Velmora.scr ${payload_data_files} ${payload_texts})

# "RT_RCDATA" is no macro here (the script includes no system header), so the
# resource compiler takes it as the name of a type, as the payload's reader
# asks for it.
set(script "/* Made by installer/windows.cmake. */\n")
set(names "")
set(index 0)
foreach(file IN LISTS payload_files)
  get_filename_component(name ${file} NAME)
  math(EXPR id "144 + ${index}")
  math(EXPR name_id "200 + ${index}")
  string(APPEND script "${id} RT_RCDATA \"${file}\"\n")
  string(APPEND names "  ${name_id}, \"${name}\"\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND script "STRINGTABLE\nBEGIN\n  104, \"${index}\"\n${names}END\n")
# Version 6 of the common controls, as the dialogs are drawn on Windows today.
string(APPEND script "1 24 \"${CMAKE_CURRENT_SOURCE_DIR}/setup_velmora.manifest\"\n")
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/payload.rc CONTENT "${script}")
# The resource compiler does not report the files a script includes.
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/payload.rc PROPERTIES
  OBJECT_DEPENDS "${payload_files};${CMAKE_CURRENT_SOURCE_DIR}/setup_velmora.manifest")
set(installer_resources ${CMAKE_CURRENT_BINARY_DIR}/payload.rc ${payload_dir}/Velmora.scr ${payload_texts})

# Resources only count in the program they are linked into, so the script is
# a source of setup_velmora (installer_resources, with the files it makes for
# the payload); the library reads them from the running program.
add_library(velmora_installer_payload STATIC payload_win32.cpp extract.cpp)
target_link_libraries(velmora_installer_payload PUBLIC velmora_installer velmora_dialogs)
