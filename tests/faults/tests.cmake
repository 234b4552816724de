# Faults: processes killed mid-write, hostile projects and hostile services.
tavrin_add_test(test_crash_safety CORE_ONLY SOURCES faults/test_crash_safety.cpp)
tavrin_add_test(test_hostile_projects CORE_ONLY SOURCES faults/test_hostile_projects.cpp LIBRARIES Qt6::Concurrent)
set_tests_properties(test_hostile_projects PROPERTIES TIMEOUT 300)
tavrin_add_test(test_hostile_services CORE_ONLY SOURCES faults/test_hostile_services.cpp account/stand_in_process.cpp)
target_compile_definitions(test_hostile_services PRIVATE TAVRIN_DEV_SERVICES="$<TARGET_FILE:tavrin-dev-services>")
add_dependencies(test_hostile_services tavrin-dev-services)
set_tests_properties(test_hostile_services PROPERTIES TIMEOUT 300)
