# Installation by the freedesktop conventions: the program in bin, its data
# files in share/velmora (where it looks for them beside ../share), the
# desktop entry, the project file type, AppStream metainfo, the icons and the
# licences of everything third-party that ships inside the data files.
include(GNUInstallDirs)

set(VM_DESKTOP_ID org.velmora.Velmora)
set(VM_DESKTOP_SRC ${CMAKE_SOURCE_DIR}/data-src/desktop)

# The application icons, drawn by the program itself from its mark: the brand
# pack's square PNGs are exactly the hicolor sizes the theme wants.
set(VM_BRAND_DIR ${CMAKE_BINARY_DIR}/brand)
set(VM_ICON_SIZES 16 32 48 64 128 256 512)
set(VM_BRAND_ICONS)
foreach(size ${VM_ICON_SIZES})
  list(APPEND VM_BRAND_ICONS ${VM_BRAND_DIR}/logo-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${VM_BRAND_ICONS}
  COMMAND velmora ${CMAKE_SOURCE_DIR}/data-src/brand/mark.json --export-pack ${VM_BRAND_DIR}
  DEPENDS velmora ${CMAKE_SOURCE_DIR}/data-src/brand/mark.json
  COMMENT "Drawing the application icons"
  VERBATIM)
add_custom_target(brand_icons ALL DEPENDS ${VM_BRAND_ICONS})

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Found by the program at ../lib/velmora beside its own folder.
install(TARGETS velmora-editor LIBRARY DESTINATION lib/velmora)
install(DIRECTORY ${CMAKE_BINARY_DIR}/data ${CMAKE_BINARY_DIR}/tmpf ${CMAKE_BINARY_DIR}/help
        DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora)
install(FILES ${VM_DESKTOP_SRC}/${VM_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VM_DESKTOP_SRC}/${VM_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VM_DESKTOP_SRC}/${VM_DESKTOP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# The screenshots the metainfo names, taken from the program; a software
# centre fetches them from the homepage, a packager finds them here.
file(GLOB VM_SCREENSHOTS CONFIGURE_DEPENDS ${VM_DESKTOP_SRC}/screenshots/*.png)
install(FILES ${VM_SCREENSHOTS} DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/screenshots)
foreach(size ${VM_ICON_SIZES})
  install(FILES ${VM_BRAND_DIR}/logo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VM_DESKTOP_ID}.png)
endforeach()

# Licences: CREDITS names every third-party item and its package; each
# package's own copyright file carries the full licence texts.
install(FILES ${CMAKE_SOURCE_DIR}/CREDITS DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)
# A package added to CREDITS must reach the install rules without a manual re-run.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CREDITS)
file(STRINGS ${CMAKE_SOURCE_DIR}/CREDITS vm_credit_lines REGEX "Debian package ")
set(vm_licence_packages)
foreach(line ${vm_credit_lines})
  string(REGEX MATCHALL "Debian package [a-z0-9.+-]+" found "${line}")
  foreach(item ${found})
    string(REPLACE "Debian package " "" pkg "${item}")
    list(APPEND vm_licence_packages ${pkg})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES vm_licence_packages)
foreach(pkg ${vm_licence_packages})
  if(EXISTS /usr/share/doc/${pkg}/copyright)
    install(FILES /usr/share/doc/${pkg}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora/licences RENAME ${pkg})
  else()
    message(WARNING "CREDITS names Debian package ${pkg}, which is not installed: its licence is not shipped")
  endif()
endforeach()

# The installed tree as a packager sees it (needs the validators the
# bootstrap installs).
add_test(NAME Install.TreeValidatesAndRunsWithoutTheBuildTree
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/install/check-install.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})

# The About box shows the credits; in a build tree they lie beside the data.
configure_file(${CMAKE_SOURCE_DIR}/CREDITS ${CMAKE_BINARY_DIR}/CREDITS COPYONLY)
