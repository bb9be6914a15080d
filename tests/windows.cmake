# The tests of the Windows build, run under Wine by scripts/test_windows (the
# toolchain's CMAKE_CROSSCOMPILING_EMULATOR starts each program). GoogleTest
# is built for the target from the source that Debian's googletest package
# ships.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The platform-neutral tests as they are on Linux, and win32_*_test.cpp for
# the Windows layer. Each program is one CTest test: a Wine process for every
# case would spend most of the run starting Wine.
set(VELMORA_WINDOWS_TESTS
  astro_series_test astro_rise_set_test astro_lunar_day_test astro_sky_report_test astro_elementary_test
  base_extension_list_test crt_locale_test ui_text_test app_sky_test settings_store_test)
file(GLOB win32_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32_*_test.cpp)
foreach(source ${win32_test_sources})
  get_filename_component(name ${source} NAME_WE)
  list(APPEND VELMORA_WINDOWS_TESTS ${name})
endforeach()

foreach(name ${VELMORA_WINDOWS_TESTS})
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  if(name MATCHES "^astro_")
    target_link_libraries(${name} PRIVATE velmora_astro)
  elseif(name MATCHES "^win32_(text_gdi|host)_test$")
    # Below the application: linked on their own further down.
  else()
    target_link_libraries(${name} PRIVATE velmora_app)
  endif()
  # The dialogs' tests run the Windows backend; the configuration dialog's
  # test with its real handlers and templates.
  if(name MATCHES "^win32_(dialog|config)_")
    target_link_libraries(${name} PRIVATE velmora_dialogs_win32 velmora_config)
  endif()
  target_compile_definitions(${name} PRIVATE
    VELMORA_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    VELMORA_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/test-artifacts"
    VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # win32_monitors_test needs desktops of its own shape (below).
  if(NOT name STREQUAL "win32_monitors_test")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
endforeach()

# Wine takes the time zone from TZ when a process starts: the system layer's
# zone cases run once in a zone with daylight saving time and once in one
# without.
set_tests_properties(win32_system_test PROPERTIES ENVIRONMENT TZ=Europe/Berlin)
add_test(NAME win32_system_test_moscow COMMAND win32_system_test)
set_tests_properties(win32_system_test_moscow PROPERTIES ENVIRONMENT TZ=Europe/Moscow TIMEOUT 600)

# The application's zone cases likewise, one run per zone they know: the
# default place's UT+5:30, the zones of the sky report's clock, and New York's
# changes of the clock.
set_tests_properties(app_sky_test PROPERTIES ENVIRONMENT TZ=Asia/Kolkata)
foreach(zone Europe/Moscow America/New_York Australia/Sydney)
  string(REGEX REPLACE ".*/" "" city ${zone})
  string(TOLOWER ${city} city)
  add_test(NAME app_sky_test_${city} COMMAND app_sky_test)
  set_tests_properties(app_sky_test_${city} PROPERTIES ENVIRONMENT TZ=${zone} TIMEOUT 600)
endforeach()

# The texts of the installer's dialogs as well as the screen saver's.
target_link_libraries(win32_dialog_texts_test PRIVATE velmora_installer_wizard)

# The GDI text rasteriser on its own; the Win32 host through a stand-in scene
# (win32_host_probe) that the test starts as the system starts a screen saver,
# and Velmora.scr's own help.
target_link_libraries(win32_text_gdi_test PRIVATE velmora_text)
add_executable(win32_host_probe win32_host_probe.cpp)
target_link_libraries(win32_host_probe PRIVATE velmora_win32_host)
add_dependencies(win32_host_test win32_host_probe velmora)
# The real scene on the real host in the test's own process, its textures
# converted from the shipped JPEGs as setup converts them.
target_link_libraries(win32_scene_test PRIVATE velmora_scene velmora_win32_host velmora_installer)

# Velmora.scr full screen as the system starts it, each time on a Wine
# desktop of its own (tests/wine_desktop.sh: a private X server, a fresh
# prefix, the desktop painted a colour of its own): two 1280x720 monitors
# side by side, as Xinerama heads of an Xephyr, and a 4K screen, where the
# test sets the desktop's DPI. Its textures are converted as setup converts them.
target_link_libraries(win32_monitors_test PRIVATE velmora_installer)
add_dependencies(win32_monitors_test velmora)
add_test(NAME win32_monitors_test_two_monitors
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine_desktop.sh 2560x720 --head 1280x720+0+0 --head 1280x720+1280+0
    -- $<TARGET_FILE:win32_monitors_test> --gtest_filter=TwoMonitors.*)
add_test(NAME win32_monitors_test_4k
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine_desktop.sh 3840x2160 -- $<TARGET_FILE:win32_monitors_test> --gtest_filter=FourK.*)
set_tests_properties(win32_monitors_test_two_monitors win32_monitors_test_4k PROPERTIES TIMEOUT 900)

# velmora-sky.exe against the Linux build's velmora-sky (make build).
set(VELMORA_LINUX_BUILD_DIR "${PROJECT_SOURCE_DIR}/build" CACHE PATH "the Linux build, whose programs the Windows ones are compared with")
add_test(NAME velmora_sky_matches_linux
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_sky_check.sh $<TARGET_FILE:velmora-sky> ${VELMORA_LINUX_BUILD_DIR}/bin/velmora-sky)
set_tests_properties(velmora_sky_matches_linux PROPERTIES TIMEOUT 600)

# setup_velmora.exe run unattended in fresh Wine prefixes: the files, the
# textures, the settings and the current screen saver it leaves.
# win32_installer_driver plays the user of its dialogs.
add_executable(win32_installer_driver win32_installer_driver.cpp)
target_link_libraries(win32_installer_driver PRIVATE velmora_base shell32 user32)
add_test(NAME windows_installer_check
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows_installer_check.py
    $<TARGET_FILE:setup_velmora> ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/installer/payload
    ${CMAKE_BINARY_DIR}/test-artifacts/installer $<TARGET_FILE:win32_installer_driver>)
set_tests_properties(windows_installer_check PROPERTIES TIMEOUT 900)

# The tests above share one Wine prefix: its registry (the current user's
# settings, which the fixtures clear before and after each test) and its
# desktop (where the dialog tests find their windows). Only the engine's tests
# and those that make prefixes (and desktops) of their own run beside the others.
get_property(windows_tests DIRECTORY PROPERTY TESTS)
foreach(test ${windows_tests})
  if(NOT test MATCHES "^(astro_|velmora_sky_matches_linux$|windows_installer_check$|win32_monitors_test_)")
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK wine_prefix_user)
  endif()
endforeach()
