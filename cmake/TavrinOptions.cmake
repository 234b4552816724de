# Every target links tavrin_options: the language level, the warning set, Qt's safety
# defines and the sanitizer switch live here and nowhere else.
add_library(tavrin_options INTERFACE)

target_compile_options(tavrin_options INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor)
target_compile_definitions(tavrin_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_USE_QSTRINGBUILDER)

option(TAVRIN_WERROR "Treat warnings as errors" OFF)
if(TAVRIN_WERROR)
    target_compile_options(tavrin_options INTERFACE -Werror)
endif()

option(TAVRIN_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
if(TAVRIN_SANITIZE)
    target_compile_options(tavrin_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(tavrin_options INTERFACE -fsanitize=address,undefined)
endif()
