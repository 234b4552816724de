# Prompt composition: the anonymisation, file intake, folder tree and document code in the
# core library, and tavrin-prompt, the command-line companion that composes the same document.
target_sources(tavrin_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../anonymize/apply_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compress_code.cpp
    ${CMAKE_CURRENT_LIST_DIR}/directory_tree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/document_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_intake.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parallel_intake.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prompt_document.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_file_kinds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cli/cli_options.cpp
)

add_executable(tavrin-prompt ${CMAKE_CURRENT_LIST_DIR}/cli/tavrin_prompt_main.cpp)
target_link_libraries(tavrin-prompt PRIVATE tavrin_core)
