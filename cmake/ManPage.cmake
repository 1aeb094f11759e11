# A program's manual page, made from its --help by help2man. The pages are kept in
# packaging/man/; the test (MODE check) makes the page again and fails when it differs from the
# one kept (the .TH line, which holds the date, aside), so that --help and the page stay in step.
#   cmake -DHELP2MAN=<help2man> -DPROGRAM=<program> -DNAME=<what it is, one line>
#         -DVERSION=<version> -DPAGE=<kept page> -DMODE=check|update [-DSCRATCH=<folder>]
#         -P ManPage.cmake
get_filename_component(program_name ${PROGRAM} NAME)
get_filename_component(folder ${PAGE} DIRECTORY)
if(NOT SCRATCH)
    set(SCRATCH ${CMAKE_CURRENT_BINARY_DIR})
endif()
file(MAKE_DIRECTORY ${SCRATCH})
set(made ${SCRATCH}/${program_name}.1.made)
# No display: the console answers --help before its toolkit starts.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
    COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${VERSION} "--name=${NAME}"
            --include=${folder}/${program_name}.h2m --output=${made} ${PROGRAM}
    RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
    message(FATAL_ERROR "help2man ${PROGRAM}: ${errors}")
endif()

function(without_date file out)
    file(STRINGS ${file} lines)
    list(FILTER lines EXCLUDE REGEX "^\\.TH ")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "update")
    file(COPY_FILE ${made} ${PAGE})
    message(STATUS "wrote ${PAGE}")
    return()
endif()
without_date(${made} now)
without_date(${PAGE} kept)
if(NOT now STREQUAL kept)
    message(FATAL_ERROR "${PAGE} is not what `${program_name} --help` says now; make it again:\n"
                        "  ./dev man")
endif()
