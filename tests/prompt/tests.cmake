# Prompt composition and anonymisation.
tavrin_add_test(test_apply_rules CORE_ONLY SOURCES anonymize/test_apply_rules.cpp)
tavrin_add_test(test_compress_code CORE_ONLY SOURCES prompt/test_compress_code.cpp)
target_compile_definitions(test_compress_code PRIVATE
    TAVRIN_COMPRESS_REFERENCE_JS="${CMAKE_CURRENT_LIST_DIR}/compress_code_reference.js")
tavrin_add_test(test_file_intake CORE_ONLY SOURCES prompt/test_file_intake.cpp)
tavrin_add_test(test_directory_tree CORE_ONLY SOURCES prompt/test_directory_tree.cpp)
tavrin_add_test(test_prompt_document CORE_ONLY SOURCES prompt/test_prompt_document.cpp)
tavrin_add_test(test_tavrin_prompt_cli CORE_ONLY SOURCES prompt/test_tavrin_prompt_cli.cpp)
target_compile_definitions(test_tavrin_prompt_cli PRIVATE TAVRIN_PROMPT_EXECUTABLE="$<TARGET_FILE:tavrin-prompt>")
add_dependencies(test_tavrin_prompt_cli tavrin-prompt)
