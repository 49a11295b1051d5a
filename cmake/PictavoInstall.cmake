# Installation: the executable and its `pictavo` command link, the telemetry library in a private folder, and
# what makes the desktop know the application (menu entry, URL scheme, file types, icon, AppStream data).
# `make install` / `make uninstall` / `make deb` drive it; scripts/uninstall undoes exactly one install.
include(GNUInstallDirs)

set(PICTAVO_APP_ID com.tessarine.quensor)
set(PICTAVO_RESOURCES ${PROJECT_SOURCE_DIR}/src/app/resources)
# Named after the package, as Debian looks for it.
set(PICTAVO_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/pictavo)
set(PICTAVO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_assets ${PROJECT_BINARY_DIR}/install-assets)

set(_icon_dirs)
foreach(size IN LISTS PICTAVO_ICON_SIZES)
  list(APPEND _icon_dirs ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
set(PICTAVO_INSTALL_DIRS
  ${CMAKE_INSTALL_BINDIR} ${PICTAVO_PRIVATE_LIBDIR} ${CMAKE_INSTALL_DATADIR}/applications
  ${CMAKE_INSTALL_DATADIR}/mime/packages ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps ${_icon_dirs}
  ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DATADIR}/pictavo)
if(PICTAVO_DEB)
  list(APPEND PICTAVO_INSTALL_DIRS ${PICTAVO_DOCDIR})
endif()

# Before anything is copied: remember which folders this install creates, so that uninstalling removes them
# again and nothing that was there before.
install(CODE "
  set(_created)
  # An install owns every folder it makes: a staged one those up to the staging folder, any other the
  # prefix too and whatever above it was missing.
  set(_top /)
  if(NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
    string(REGEX REPLACE \"/+$\" \"\" _top \"\$ENV{DESTDIR}\")
  endif()
  foreach(dir IN ITEMS ${PICTAVO_INSTALL_DIRS})
    set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dir}\")
    while(NOT EXISTS \"\${path}\" AND NOT path STREQUAL _top AND NOT path STREQUAL \"/\")
      list(APPEND _created \"\${path}\")
      get_filename_component(path \"\${path}\" DIRECTORY)
    endwhile()
  endforeach()
  # Caches the desktop refresh below will make where there were none.
  foreach(cache IN ITEMS ${CMAKE_INSTALL_DATADIR}/applications/mimeinfo.cache ${CMAKE_INSTALL_DATADIR}/mime/mime.cache)
    if(NOT EXISTS \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${cache}\")
      list(APPEND _created \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${cache}\")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _created)
  list(JOIN _created \"\\n\" _text)
  file(WRITE \"${PROJECT_BINARY_DIR}/install_created_dirs.txt\" \"\${_text}\")
  # Where this install went, staging folder included: uninstalling touches nothing outside it.
  file(WRITE \"${PROJECT_BINARY_DIR}/install_root.txt\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
")

set_target_properties(Pictavo PROPERTIES INSTALL_RPATH "$ORIGIN/../${PICTAVO_PRIVATE_LIBDIR}")
install(TARGETS Pictavo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS PictavoTelemetry LIBRARY DESTINATION ${PICTAVO_PRIVATE_LIBDIR} NAMELINK_SKIP)
# A build whose libraries are shared objects (the tests') installs them beside it, each finding the others there.
if(PICTAVO_SHARED_LIBRARIES)
  get_property(_libraries GLOBAL PROPERTY PICTAVO_LIBRARIES)
  foreach(lib IN LISTS _libraries)
    get_target_property(_type ${lib} TYPE)
    if(_type STREQUAL "SHARED_LIBRARY" AND NOT lib STREQUAL "PictavoTelemetry")
      set_target_properties(${lib} PROPERTIES INSTALL_RPATH "$ORIGIN")
      install(TARGETS ${lib} LIBRARY DESTINATION ${PICTAVO_PRIVATE_LIBDIR})
    endif()
  endforeach()
endif()
install(CODE "
  set(_link \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pictavo\")
  file(CREATE_LINK Pictavo \"\$ENV{DESTDIR}\${_link}\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_link}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${_link}\")
")

# Menu and "Open With" entries name the installed executable, wherever the prefix is at install time.
file(GLOB _open_with ${PICTAVO_RESOURCES}/pictavo-*.desktop)
set(_entries "${PICTAVO_RESOURCES}/pictavo.desktop=${PICTAVO_APP_ID}.desktop")
foreach(entry IN LISTS _open_with)
  get_filename_component(name ${entry} NAME)
  list(APPEND _entries "${entry}=${name}")
endforeach()
install(CODE "
  include(\"${PROJECT_SOURCE_DIR}/cmake/PictavoDesktopExec.cmake\")
  pictavo_desktop_exec(_program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/Pictavo\")
  set(_pairs \"${_entries}\")
  foreach(pair IN LISTS _pairs)
    string(REPLACE \"=\" \";\" pair \"\${pair}\")
    list(GET pair 0 source)
    list(GET pair 1 name)
    file(READ \"\${source}\" text)
    string(REPLACE \"Exec=Pictavo \" \"Exec=\${_program} \" text \"\${text}\")
    set(target \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/\${name}\")
    file(WRITE \"\$ENV{DESTDIR}\${target}\" \"\${text}\")
    file(CHMOD \"\$ENV{DESTDIR}\${target}\" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${target}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${target}\")
  endforeach()
")

install(FILES ${PICTAVO_RESOURCES}/pictavo-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME pictavo.xml)
install(FILES ${PICTAVO_RESOURCES}/pictavo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${PICTAVO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Settings › General opens these two texts. They sit beside the executable in the build, as configuration files
# do, and in share/pictavo once installed. The acknowledgements name what this very build links.
# Libraries the application opens when first needed instead of linking them (FFmpeg, the audio filters, the camera
# inputs, the screen casts' PipeWire): named in the acknowledgements and the package's dependencies as the linked
# ones are.
set(PICTAVO_OPENED_LIBRARIES -l libpipewire-0.3.so.0)
set(PICTAVO_OPENED_PACKAGES libpipewire-0.3-0)
foreach(_opened IN ITEMS avutil avcodec avformat swscale swresample avfilter avdevice)
  pkg_check_modules(PICTAVO_OPENED_${_opened} REQUIRED lib${_opened})
  string(REGEX MATCH "^[0-9]+" _major "${PICTAVO_OPENED_${_opened}_VERSION}")
  list(APPEND PICTAVO_OPENED_LIBRARIES -l lib${_opened}.so.${_major})
  list(APPEND PICTAVO_OPENED_PACKAGES lib${_opened}${_major})
endforeach()
list(JOIN PICTAVO_OPENED_PACKAGES ", " PICTAVO_OPENED_PACKAGES)
# The project's modules (cmake/PictavoTargets.cmake) sit in the private library folder, where the executable's run
# path finds them; the acknowledgements and the package's dependencies read what each links.
get_property(PICTAVO_MODULES GLOBAL PROPERTY PICTAVO_MODULES)
set(_module_files)
set(_module_arguments)
foreach(module IN LISTS PICTAVO_MODULES)
  install(TARGETS ${module} LIBRARY DESTINATION ${PICTAVO_PRIVATE_LIBDIR})
  list(APPEND _module_files $<TARGET_FILE:${module}>)
  list(APPEND _module_arguments -m $<TARGET_FILE:${module}>)
endforeach()
set(PICTAVO_PRIVACY_POLICY privacy-policy.txt)
set(PICTAVO_LICENSES open-source-licenses.txt)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${PICTAVO_LICENSES}
  COMMAND ${PROJECT_SOURCE_DIR}/packaging/acknowledgements.sh ${PROJECT_BINARY_DIR}/${PICTAVO_LICENSES}
          $<TARGET_FILE:Pictavo> $<TARGET_FILE:PictavoTelemetry> ${PICTAVO_OPENED_LIBRARIES} ${_module_arguments}
          nlohmann-json3-dev
  DEPENDS Pictavo PictavoTelemetry ${PICTAVO_MODULES} ${PROJECT_SOURCE_DIR}/packaging/acknowledgements.sh
          ${PROJECT_SOURCE_DIR}/packaging/linked_packages.sh VERBATIM)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${PICTAVO_PRIVACY_POLICY}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/${PICTAVO_PRIVACY_POLICY} ${PROJECT_BINARY_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${PICTAVO_PRIVACY_POLICY} VERBATIM)
add_custom_target(pictavo_texts ALL
  DEPENDS ${PROJECT_BINARY_DIR}/${PICTAVO_LICENSES} ${PROJECT_BINARY_DIR}/${PICTAVO_PRIVACY_POLICY})
install(FILES ${PROJECT_BINARY_DIR}/${PICTAVO_PRIVACY_POLICY} ${PROJECT_BINARY_DIR}/${PICTAVO_LICENSES}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pictavo)

# Bitmap icons for the desktops that still ask for them, drawn from the one SVG.
find_program(PICTAVO_RSVG rsvg-convert REQUIRED)
set(_icon_pngs)
foreach(size IN LISTS PICTAVO_ICON_SIZES)
  set(png ${_assets}/icons/${size}/pictavo.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_assets}/icons/${size}
    COMMAND ${PICTAVO_RSVG} -w ${size} -h ${size} -o ${png} ${PICTAVO_RESOURCES}/pictavo.svg
    DEPENDS ${PICTAVO_RESOURCES}/pictavo.svg VERBATIM)
  list(APPEND _icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(pictavo_install_assets ALL DEPENDS ${_icon_pngs})

# The manual pages of the `pictavo` command and of the application, made from their own help texts: read as
# UTF-8 (the texts name "Settings › Automation"), and a help line with two spaces before its description becomes
# one of the page's items. The help's one line whose command fills its column keeps its single space; help2man
# reads the help through a filter that gives that line its second one.
find_program(PICTAVO_HELP2MAN help2man REQUIRED)
set(_manual_pages)
foreach(page IN ITEMS "pictavo=capture, read and record the screen from the command line"
                      "Pictavo=capture, annotate and share screenshots and screen recordings")
  string(REPLACE "=" ";" page "${page}")
  list(GET page 0 name)
  list(GET page 1 description)
  file(GENERATE OUTPUT ${_assets}/manual-help/${name}
       CONTENT "#!/bin/sh\n'${_assets}/${name}' \"$@\" | sed 's/^  record start|stop|status|edit|export /& /'\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  add_custom_command(OUTPUT ${_assets}/${name}.1.gz
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:Pictavo> ${_assets}/${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${PICTAVO_HELP2MAN} --no-info --locale=C.UTF-8 --version-string=${PROJECT_VERSION}
            "--name=${description}" --output=${_assets}/${name}.1 ./${name}
    COMMAND gzip -9nf ${_assets}/${name}.1
    # help2man runs the program through the shell, unquoted: named from its own folder, a build folder with a
    # space in its path reaches it whole.
    WORKING_DIRECTORY ${_assets}/manual-help
    DEPENDS Pictavo VERBATIM)
  list(APPEND _manual_pages ${_assets}/${name}.1.gz)
endforeach()
add_custom_target(pictavo_manual ALL DEPENDS ${_manual_pages})
install(FILES ${_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(PICTAVO_DEB)
  add_custom_command(OUTPUT ${_assets}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${_assets}/changelog
    COMMAND gzip -9nf ${_assets}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
  add_custom_target(pictavo_deb_docs ALL DEPENDS ${_assets}/changelog.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_assets}/changelog.gz DESTINATION ${PICTAVO_DOCDIR})
endif()

# The desktop learns the new entries at once; a package leaves that to the system's own triggers.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(_desktop_db update-desktop-database)
    find_program(_mime_db update-mime-database)
    if(_desktop_db)
      execute_process(COMMAND \${_desktop_db} -q \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
    endif()
    if(_mime_db)
      execute_process(COMMAND \${_mime_db} \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/mime\")
    endif()
  endif()
")

# CMake writes its manifest without the staging folder; every line gets it, so that uninstalling a staged
# install removes the staged files and never the live system's. The last install rule: all of them sit here.
install(CODE "
  set(_staged)
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    list(APPEND _staged \"\$ENV{DESTDIR}\${file}\")
  endforeach()
  set(CMAKE_INSTALL_MANIFEST_FILES \${_staged})
")

if(PICTAVO_BUILD_TESTS)
  add_test(NAME install_into_a_prefix
    COMMAND ${PROJECT_SOURCE_DIR}/packaging/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(install_into_a_prefix PROPERTIES LABELS offscreen TIMEOUT 300)
  add_test(NAME acknowledgements_name_every_linked_library
    COMMAND ${PROJECT_SOURCE_DIR}/packaging/acknowledgements_test.sh ${PROJECT_BINARY_DIR}/${PICTAVO_LICENSES}
            ${PICTAVO_OPENED_LIBRARIES} $<TARGET_FILE:Pictavo> $<TARGET_FILE:PictavoTelemetry> ${_module_files})
  set_tests_properties(acknowledgements_name_every_linked_library PROPERTIES LABELS offscreen TIMEOUT 60)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pictavo)
set(CPACK_PACKAGE_VENDOR "The Pictavo developers")
set(CPACK_PACKAGE_CONTACT "The Pictavo developers <developers@pictavo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "capture, annotate and share screenshots and screen recordings")
set(CPACK_PACKAGE_DESCRIPTION
    "Pictavo lives in the tray and captures an area, a window or the whole screen\nfrom a global shortcut, a link or the pictavo command, keeps a searchable\nhistory of captures and lets AI assistants capture and read the screen\nthrough a local server.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the application runs beyond its shared libraries (the computed ones follow these): the text recogniser's
# and the speech recogniser's English data (without them no text is read and no captions are made), xdg-open for what it hands to the desktop, and pkexec, which asks the desktop's polkit agent
# before the command link goes into /usr/local/bin; a CJK font, without which Japanese, Korean and Chinese
# show as empty boxes; Qt's image-format plug-ins, without which the TIFF files the desktop entry offers
# to open cannot be read; and the libraries it opens when first needed, which the computed ones cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "tesseract-ocr-eng, pocketsphinx-en-us, xdg-utils, pkexec, fonts-noto-cjk, qt6-image-formats-plugins, ${PICTAVO_OPENED_PACKAGES}")
# The alert sound: libcanberra's sound server driver and the theme's bell (without them the X bell rings);
# wl-copy, which puts copies on the Wayland clipboard while no X11 window is focused.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcanberra-pulse, sound-theme-freedesktop, wl-clipboard")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src/telemetry)
set(CPACK_STRIP_FILES ON)
include(CPack)
