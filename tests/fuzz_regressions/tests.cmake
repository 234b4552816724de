# Replays the fuzz targets' seed corpora and every input a fuzz run found (fuzz/regressions)
# through the targets' own code, built here without libFuzzer.
set(tavrin_fuzz_dir ${CMAKE_CURRENT_LIST_DIR}/../../fuzz)
tavrin_add_test(test_fuzz_regressions CORE_ONLY SOURCES
    fuzz_regressions/test_fuzz_regressions.cpp
    ${tavrin_fuzz_dir}/fuzz_compress_code.cpp
    ${tavrin_fuzz_dir}/fuzz_login_reply.cpp
    ${tavrin_fuzz_dir}/fuzz_upload_reply.cpp
    ${tavrin_fuzz_dir}/fuzz_anonymization_rules.cpp
    ${tavrin_fuzz_dir}/fuzz_apply_rules.cpp
    ${tavrin_fuzz_dir}/fuzz_preferences.cpp
    ${tavrin_fuzz_dir}/fuzz_paths.cpp)
target_include_directories(test_fuzz_regressions PRIVATE ${tavrin_fuzz_dir})
target_compile_definitions(test_fuzz_regressions PRIVATE
    TAVRIN_FUZZ_REPLAY TAVRIN_FUZZ_DIR="${tavrin_fuzz_dir}")
