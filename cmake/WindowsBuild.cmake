# The Windows build (MinGW-w64 cross compilers, toolchain files beside this
# one): Zumow32d.dll, zumow.exe and the caller the Wine tests drive. The
# portable core is the same source as on Linux; no Qt, no front end.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# The few POSIX calls of the core that the C runtime lacks (engine/win/posix).
include_directories(BEFORE ${PROJECT_SOURCE_DIR}/engine/win/posix)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-include$<SEMICOLON>${PROJECT_SOURCE_DIR}/engine/win/posix/zumo_posix.h>)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 _POSIX_THREAD_SAFE_FUNCTIONS)
# No MinGW runtime DLLs to ship beside the programs, and no symbols in them.
add_link_options(-static -static-libgcc -static-libstdc++ -s)

add_subdirectory(common)
target_sources(zumo_common PRIVATE ${PROJECT_SOURCE_DIR}/engine/win/posix/posix_compat.cpp)
add_subdirectory(engine)
add_subdirectory(tools/zumow)
if(ZUMO_BUILD_TESTS)
  add_subdirectory(tests/windows/caller)
  add_subdirectory(tests/windows/unit)
endif()
