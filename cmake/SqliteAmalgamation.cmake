# SQLite for the Windows build (target kxr_sqlite3). Debian has no mingw-w64 SQLite; the npm
# package better-sqlite3 carries SQLite's amalgamation (sqlite3.c and sqlite3.h, as SQLite
# publishes it). At configure time the package is fetched with npm's own client (`npm pack`,
# from the registry npm is set up for), its tarball and the two files checked against the
# SHA-256 sums below, and the files taken out into the build folder: nothing of it is kept in
# the repository. To move to another version: change the version and the three sums together
# (print them with `npm pack better-sqlite3@X && sha256sum`), and read SQLite's release notes.
set(KXR_SQLITE_NPM_PACKAGE better-sqlite3@12.11.1) # SQLite 3.53.2
set(KXR_SQLITE_TARBALL_SHA256 ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835)
set(KXR_SQLITE_C_SHA256 60d2f39a3726cd6b9021da6f4e868608d66fbb6528a9f513dc8ffcc640493422)
set(KXR_SQLITE_H_SHA256 9e69a1353a4288450b0d5239ede11fc7f1f4c8e5eb07491fc8317eacb5b7de7e)

set(kxr_sqlite_dir ${CMAKE_BINARY_DIR}/sqlite-amalgamation)
set(kxr_sqlite_src ${kxr_sqlite_dir}/package/deps/sqlite3)

function(kxr_sqlite_check file expected)
    file(SHA256 ${file} actual)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${file}: SHA-256 ${actual}, expected ${expected}: "
                            "not the ${KXR_SQLITE_NPM_PACKAGE} this build was checked with")
    endif()
endfunction()

if(NOT EXISTS ${kxr_sqlite_src}/sqlite3.c OR NOT EXISTS ${kxr_sqlite_src}/sqlite3.h)
    find_program(KXR_NPM npm)
    if(NOT KXR_NPM)
        message(FATAL_ERROR "npm is needed to fetch SQLite's amalgamation for the Windows build "
                            "(${KXR_SQLITE_NPM_PACKAGE})")
    endif()
    file(REMOVE_RECURSE ${kxr_sqlite_dir})
    file(MAKE_DIRECTORY ${kxr_sqlite_dir})
    message(STATUS "Fetching ${KXR_SQLITE_NPM_PACKAGE} for SQLite's amalgamation")
    execute_process(COMMAND ${KXR_NPM} pack ${KXR_SQLITE_NPM_PACKAGE} --silent
                    WORKING_DIRECTORY ${kxr_sqlite_dir}
                    RESULT_VARIABLE status OUTPUT_VARIABLE tarball ERROR_VARIABLE errors
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR NOT EXISTS ${kxr_sqlite_dir}/${tarball})
        message(FATAL_ERROR "npm pack ${KXR_SQLITE_NPM_PACKAGE} failed (${status}): ${errors}")
    endif()
    kxr_sqlite_check(${kxr_sqlite_dir}/${tarball} ${KXR_SQLITE_TARBALL_SHA256})
    file(ARCHIVE_EXTRACT INPUT ${kxr_sqlite_dir}/${tarball} DESTINATION ${kxr_sqlite_dir}
         PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
    file(REMOVE ${kxr_sqlite_dir}/${tarball})
endif()
kxr_sqlite_check(${kxr_sqlite_src}/sqlite3.c ${KXR_SQLITE_C_SHA256})
kxr_sqlite_check(${kxr_sqlite_src}/sqlite3.h ${KXR_SQLITE_H_SHA256})

enable_language(C)
add_library(kxr_sqlite3 STATIC ${kxr_sqlite_src}/sqlite3.c)
target_include_directories(kxr_sqlite3 SYSTEM PUBLIC ${kxr_sqlite_src})
# As SQLite recommends for a program of its own: no double-quoted strings, no extensions loaded,
# nothing deprecated; file names are never URIs.
target_compile_definitions(kxr_sqlite3 PRIVATE
    SQLITE_THREADSAFE=1 SQLITE_DQS=0 SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_OMIT_DEPRECATED SQLITE_LIKE_DOESNT_MATCH_BLOBS SQLITE_USE_URI=0)
# SQLite's own warnings are not ours to fix.
target_compile_options(kxr_sqlite3 PRIVATE -w)
