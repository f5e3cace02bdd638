# Assembles the factory bank from one program document per preset.
#   cmake -DSOURCE_DIR=<resources/factory> -DOUTPUT=<bank.xml> -P AssembleFactoryBank.cmake
# Each preset's place below SOURCE_DIR becomes its "path" in the bank and its file name its
# "presetName"; both are written right after the root's "curprogram" and "version".
if(NOT SOURCE_DIR OR NOT OUTPUT)
    message(FATAL_ERROR "SOURCE_DIR and OUTPUT are required")
endif()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE presets RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.plumora")
list(SORT presets)

if(NOT presets)
    message(FATAL_ERROR "No presets below ${SOURCE_DIR}")
endif()

function(xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(bank "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<programs>\n")

foreach(relative IN LISTS presets)
    file(READ "${SOURCE_DIR}/${relative}" document)
    string(REGEX REPLACE "^[ \t\r\n]*<\\?xml[^>]*\\?>[ \t\r\n]*" "" document "${document}")

    get_filename_component(fileName "${relative}" NAME)
    string(REGEX REPLACE "\\.plumora$" "" presetName "${fileName}")
    xml_escape(presetName "${presetName}")
    xml_escape(escapedPath "${relative}")

    set(rootPattern "^<kiv curprogram=\"0\" version=\"([0-9]+)\"")
    if(NOT document MATCHES "${rootPattern}")
        message(FATAL_ERROR "${relative}: a preset must begin with <kiv curprogram=\"0\" version=\"...\"")
    endif()

    string(REGEX REPLACE "${rootPattern}"
           "<kiv curprogram=\"0\" version=\"\\1\" presetName=\"${presetName}\" path=\"${escapedPath}\""
           document "${document}")
    string(APPEND bank "${document}")
endforeach()

string(APPEND bank "</programs>\n")

# Rewriting an unchanged bank would only make everything that embeds it build again.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
    if(previous STREQUAL bank)
        return()
    endif()
endif()

file(WRITE "${OUTPUT}" "${bank}")
