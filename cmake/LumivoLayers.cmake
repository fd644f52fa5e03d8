# Include roots per layer: a layer's headers are reachable only from the
# targets that link its library.
#
# lumivo_layer_headers(<target> <folder> [EXCLUDE <entry>...])
# gives <target>, and through PUBLIC everything that links it, the include root
# ${PROJECT_BINARY_DIR}/layer-include/<folder> (a / becoming -), which holds nothing but a link
# <folder> to the layer's source folder, so that #include "<folder>/X.h"
# finds the header there and nowhere else. Entries named in EXCLUDE (a
# subfolder that is a layer of its own, like platform/qt) are left out: the
# folder is then a real directory with one link for each other entry.
function(lumivo_layer_headers target folder)
    cmake_parse_arguments(LAYER "" "" "EXCLUDE" ${ARGN})
    set(source "${PROJECT_SOURCE_DIR}/${folder}")
    string(REPLACE "/" "-" root_name "${folder}")
    set(root "${PROJECT_BINARY_DIR}/layer-include/${root_name}")
    set(link "${root}/${folder}")
    get_filename_component(parent "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(LAYER_EXCLUDE)
        if(IS_SYMLINK "${link}")
            file(REMOVE "${link}")
        endif()
        file(MAKE_DIRECTORY "${link}")
        file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE "${source}" "${source}/*")
        foreach(entry IN LISTS entries)
            if(NOT entry IN_LIST LAYER_EXCLUDE)
                file(CREATE_LINK "${source}/${entry}" "${link}/${entry}" SYMBOLIC)
            endif()
        endforeach()
    else()
        if(IS_DIRECTORY "${link}" AND NOT IS_SYMLINK "${link}")
            file(REMOVE_RECURSE "${link}")
        endif()
        file(CREATE_LINK "${source}" "${link}" SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC "${root}")
endfunction()
