# Lets a non-plug-in target (tests, benchmarks) use the shared-code library exactly as the plug-ins
# do: same include paths and definitions, linked against the one compiled copy of JUCE inside it.
function(lumora_link_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:KivLumoraV2,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:KivLumoraV2,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:KivLumoraV2,COMPILE_OPTIONS>)
    target_link_libraries(${target} PRIVATE KivLumoraV2)
endfunction()
