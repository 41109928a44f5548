# What makes Zumow32d a Windows DLL: its resources (the progress dialogs 101
# and 102, the version resource), its export list and a runtime linked in.
configure_file(win/zumow32d.rc.in ${CMAKE_CURRENT_BINARY_DIR}/zumow32d.rc @ONLY)
target_sources(Zumow32d PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/zumow32d.rc)
# __stdcall names carry "@bytes" on i686 only: --kill-at exports them plain,
# and the import library is made again from the .def so that programs
# linked against it (zumow.exe) still resolve their decorated references.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(def_file ${CMAKE_CURRENT_SOURCE_DIR}/win/zumow32d-i686.def)
  target_sources(Zumow32d PRIVATE ${def_file})
  target_link_options(Zumow32d PRIVATE -Wl,--kill-at)
  find_program(ZUMO_DLLTOOL NAMES ${mingw_triple}-dlltool REQUIRED)
  add_custom_command(TARGET Zumow32d POST_BUILD
    COMMAND ${ZUMO_DLLTOOL} --kill-at --input-def ${def_file} --dllname Zumow32d.dll
            --output-lib $<TARGET_LINKER_FILE:Zumow32d>
    VERBATIM)
else()
  target_sources(Zumow32d PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win/zumow32d-x86_64.def)
endif()
target_compile_definitions(Zumow32d PRIVATE ZUMO_BUILDING_ENGINE)
target_link_libraries(Zumow32d PRIVATE user32 gdi32)
set_target_properties(Zumow32d PROPERTIES PREFIX "" OUTPUT_NAME Zumow32d)
