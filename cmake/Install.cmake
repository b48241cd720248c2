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
