# The installed program: `cmake --install build/<preset> --prefix DIR` lays out the program folder
# the program reads beside its executable (its install folder is the folder of /proc/self/exe):
#
#   DIR/lib/quillcut/            quillcut, Fennix, and every shipped folder: the folders of
#                                resources/ that are not resource types (Shortcuts, Templates,
#                                Profiles, ...), then the folders the build puts beside the
#                                program (generated ones), each copied whole
#   DIR/lib/quillcut/Localizations/en/en.ini   the English language file
#   DIR/bin/quillcut             a relative symbolic link to the program
#   DIR/share/applications/quillcut.desktop, DIR/share/mime/packages/quillcut.xml
#   DIR/share/icons/hicolor/scalable/apps/quillcut.svg and .../<N>x<N>/apps/quillcut.png, the
#                                program's icon (resources/SVG/APPLICATION_ICON) by the icon theme
#                                layout; the build draws the sizes with the program's own SVG reader
#
# Folders are found when installing, so a folder added later is installed without a change here.
set(QC_INSTALL_PROGRAM_DIR "lib/quillcut" CACHE STRING
    "The program folder under the install prefix (executables and the folders they read)")

install(TARGETS quillcut Fennix RUNTIME DESTINATION ${QC_INSTALL_PROGRAM_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/LANG/en.ini
        DESTINATION ${QC_INSTALL_PROGRAM_DIR}/Localizations/en)
install(CODE "
set(QC_PROGRAM_DIR [[${QC_INSTALL_PROGRAM_DIR}]])
set(QC_SHIPPED_ROOTS [[${PROJECT_SOURCE_DIR}/resources]] [[$<TARGET_FILE_DIR:quillcut>]])
include([[${PROJECT_SOURCE_DIR}/cmake/InstallProgramFolders.cmake]])
")
install(FILES ${PROJECT_SOURCE_DIR}/src/app/desktop/quillcut.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/app/desktop/quillcut.xml DESTINATION share/mime/packages)

# The menu entry's icon ("Icon=quillcut"): the program's own picture, scalable and in the sizes
# desktops look for, drawn at build time by qcutil from the one SVG.
set(QC_APP_ICON ${PROJECT_SOURCE_DIR}/resources/SVG/APPLICATION_ICON)
set(QC_ICON_THEME_DIR ${PROJECT_BINARY_DIR}/icons/hicolor)
set(QC_APP_ICON_PNGS "")
foreach(size 16 22 24 32 48 64 128 256)
    set(png ${QC_ICON_THEME_DIR}/${size}x${size}/apps/quillcut.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QC_ICON_THEME_DIR}/${size}x${size}/apps
        COMMAND $<TARGET_FILE:qcutil> svg-render ${QC_APP_ICON} ${size}x${size} ${png}
        DEPENDS ${QC_APP_ICON} qcutil
        COMMENT "Drawing the ${size}x${size} program icon" VERBATIM)
    list(APPEND QC_APP_ICON_PNGS ${png})
endforeach()
add_custom_target(qc_app_icons ALL DEPENDS ${QC_APP_ICON_PNGS})
install(FILES ${QC_APP_ICON} DESTINATION share/icons/hicolor/scalable/apps RENAME quillcut.svg)
install(DIRECTORY ${QC_ICON_THEME_DIR}/ DESTINATION share/icons/hicolor FILES_MATCHING PATTERN "*.png")
