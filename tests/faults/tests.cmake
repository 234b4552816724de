# Faults: processes killed mid-write, hostile projects and hostile services.
tavrin_add_test(test_crash_safety CORE_ONLY SOURCES faults/test_crash_safety.cpp)
