# The VST3 wrapper is compiled from a patched copy of the installed JUCE's own file: see the
# description at the top of juce_VST3_Wrapper.patch. Debian's JUCE stays as it is installed.
find_program(TARNOVA_PATCH_PROGRAM patch REQUIRED)

set(tarnova_wrapper_patch "${CMAKE_CURRENT_LIST_DIR}/juce_VST3_Wrapper.patch")
get_target_property(tarnova_vst3_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
set(tarnova_vst3_entry "${tarnova_vst3_sources}")
list(FILTER tarnova_vst3_entry INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")

if(NOT tarnova_vst3_entry)
    message(FATAL_ERROR "juce_audio_plugin_client_VST3 has no juce_audio_plugin_client_VST3.cpp: "
                        "the wrapper patch does not fit this JUCE")
endif()

get_filename_component(tarnova_client_dir "${tarnova_vst3_entry}" DIRECTORY)
set(tarnova_wrapper_original "${tarnova_client_dir}/VST3/juce_VST3_Wrapper.cpp")
set(tarnova_wrapper_work "${CMAKE_BINARY_DIR}/juce_patched/work")
set(tarnova_wrapper_copy "${CMAKE_BINARY_DIR}/juce_patched/VST3/juce_VST3_Wrapper.cpp")

# The installed file has CRLF line ends, the committed patch LF ones.
file(READ "${tarnova_wrapper_original}" tarnova_wrapper_text)
string(REPLACE "\r\n" "\n" tarnova_wrapper_text "${tarnova_wrapper_text}")
file(REMOVE_RECURSE "${tarnova_wrapper_work}")
file(WRITE "${tarnova_wrapper_work}/VST3/juce_VST3_Wrapper.cpp" "${tarnova_wrapper_text}")
unset(tarnova_wrapper_text)

execute_process(
    COMMAND "${TARNOVA_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch -p0
            -i "${tarnova_wrapper_patch}"
    WORKING_DIRECTORY "${tarnova_wrapper_work}"
    RESULT_VARIABLE tarnova_patch_result
    OUTPUT_VARIABLE tarnova_patch_output
    ERROR_VARIABLE tarnova_patch_output)

if(NOT tarnova_patch_result EQUAL 0)
    message(FATAL_ERROR "cmake/juce_VST3_Wrapper.patch no longer applies to ${tarnova_wrapper_original}; "
                        "the installed JUCE changed, and the patch must be redone for it:\n${tarnova_patch_output}")
endif()

file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/juce_patched/VST3")
# Only a changed result touches the copy, so a reconfigure does not rebuild the module.
file(COPY_FILE "${tarnova_wrapper_work}/VST3/juce_VST3_Wrapper.cpp" "${tarnova_wrapper_copy}" ONLY_IF_DIFFERENT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${tarnova_wrapper_patch}" "${tarnova_wrapper_original}")

list(REMOVE_ITEM tarnova_vst3_sources "${tarnova_vst3_entry}")
list(APPEND tarnova_vst3_sources "${tarnova_wrapper_copy}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${tarnova_vst3_sources}")
# The copy's "../utility/..." includes resolve against the installed wrapper's folder.
set_property(TARGET juce_audio_plugin_client_VST3 APPEND PROPERTY
    INTERFACE_INCLUDE_DIRECTORIES "${tarnova_client_dir}/VST3")

# A sanitized module leaves the sanitizer runtime to the host executable, which JUCE's
# -Wl,--no-undefined would refuse.
function(tarnova_link_sanitized_module target)
    if(TARNOVA_SANITIZE)
        target_link_options(${target} PRIVATE -Wl,-z,undefs)
    endif()
endfunction()
