# Account login and screenshot upload: the reply rules offline, the clients against the
# stand-in services started from the test.
tavrin_add_test(test_account_replies CORE_ONLY SOURCES account/test_account_replies.cpp)

foreach(name test_login_client test_upload_client)
    tavrin_add_test(${name} CORE_ONLY SOURCES account/${name}.cpp account/stand_in_process.cpp)
    target_compile_definitions(${name} PRIVATE TAVRIN_DEV_SERVICES="$<TARGET_FILE:tavrin-dev-services>")
    add_dependencies(${name} tavrin-dev-services)
endforeach()
