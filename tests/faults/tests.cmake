# Faults: processes killed mid-write, hostile projects and hostile services.
tavrin_add_test(test_crash_safety CORE_ONLY SOURCES faults/test_crash_safety.cpp)
tavrin_add_test(test_hostile_projects CORE_ONLY SOURCES faults/test_hostile_projects.cpp LIBRARIES Qt6::Concurrent)
set_tests_properties(test_hostile_projects PROPERTIES TIMEOUT 300)
