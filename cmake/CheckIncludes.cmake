# Fails when an include points up the list of folders, or between two that must not know each other.
#
#     cmake -DROOT=<source tree> -P CheckIncludes.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Folders.cmake)

# The innermost listed folder that holds `path`.
function(folder_of path result)
    while(path AND NOT path IN_LIST VARNOX_FOLDERS)
        cmake_path(GET path PARENT_PATH path)
    endwhile()
    set(${result} "${path}" PARENT_SCOPE)
endfunction()

function(check_include file header)
    cmake_path(GET file PARENT_PATH beside)
    foreach(base IN ITEMS ${beside} src platform .)
        cmake_path(SET included NORMALIZE ${base}/${header})
        if(NOT EXISTS ${ROOT}/${included} OR IS_DIRECTORY ${ROOT}/${included})
            continue()
        endif()
        folder_of(${file} from)
        folder_of(${included} to)
        list(FIND VARNOX_FOLDERS "${from}" from_level)
        list(FIND VARNOX_FOLDERS "${to}" to_level)
        if(to_level EQUAL -1 OR to_level GREATER from_level
           OR "${from} -> ${to}" MATCHES "^(${VARNOX_STRANGERS})$"
           OR (included MATCHES "${VARNOX_BACKSTAGE}" AND NOT from STREQUAL "platform"))
            message(SEND_ERROR "${file} must not include ${included}")
        endif()
        return()
    endforeach()
endfunction()

foreach(top IN ITEMS platform src host)
    file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${top}/*.h ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.y)
    foreach(file IN LISTS files)
        file(STRINGS ${ROOT}/${file} lines REGEX "^ *#include +[\"<]")
        list(TRANSFORM lines REPLACE "^[^\"<]*[\"<]([^\">]*).*" "\\1")
        foreach(header IN LISTS lines)
            check_include(${file} ${header})
        endforeach()
    endforeach()
endforeach()
