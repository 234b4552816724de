# Account login and screenshot upload: the network clients and the reply rules (core).
target_sources(tavrin_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/http_exchange.cpp
    ${CMAKE_CURRENT_LIST_DIR}/login_client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reply_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tls_trust.cpp
    ${CMAKE_CURRENT_LIST_DIR}/upload_client.cpp
)
