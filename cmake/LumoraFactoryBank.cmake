# The factory bank: one readable program document per preset under resources/factory, assembled into
# a single "programs" document at build time and embedded as binary data.
function(lumora_add_factory_bank target)
    set(source_dir "${PROJECT_SOURCE_DIR}/resources/factory")
    set(assembler "${PROJECT_SOURCE_DIR}/tools/AssembleFactoryBank.cmake")
    set(bank "${CMAKE_CURRENT_BINARY_DIR}/factory_bank/FactoryBank.xml")

    file(GLOB_RECURSE preset_sources CONFIGURE_DEPENDS "${source_dir}/*.plumora")

    # The binary-data step wants its input to exist when the build is configured.
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${source_dir} -DOUTPUT=${bank} -P "${assembler}"
                    RESULT_VARIABLE assembled)
    if(NOT assembled EQUAL 0)
        message(FATAL_ERROR "Assembling the factory bank failed")
    endif()

    add_custom_command(OUTPUT "${bank}"
        COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${source_dir} -DOUTPUT=${bank} -P "${assembler}"
        DEPENDS ${preset_sources} "${assembler}"
        COMMENT "Assembling the factory bank"
        VERBATIM)

    juce_add_binary_data(${target} NAMESPACE FactoryBankData HEADER_NAME FactoryBankData.h SOURCES "${bank}")

    # Edits to a preset must reach the embedded copy, not only the assembled file.
    add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode/BinaryData1.cpp"
        APPEND DEPENDS "${bank}")
endfunction()
