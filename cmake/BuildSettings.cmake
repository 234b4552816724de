# The three addresses the program talks to are settings of the build, not of the user.
set(TAVRIN_LOGIN_SERVICE_HOST "https://127.0.0.1:8443" CACHE STRING "Base address of the account login service")
set(TAVRIN_IMAGE_UPLOAD_SERVER "http://127.0.0.1:8080" CACHE STRING "Base address of the screenshot upload service")
set(TAVRIN_WEB_SITE "http://127.0.0.1:8080/" CACHE STRING "The maker's web site, opened in the browser")
# The phone number and the password travel to the login service: never in the clear.
if(NOT TAVRIN_LOGIN_SERVICE_HOST MATCHES "^https://[^/]")
    message(FATAL_ERROR "TAVRIN_LOGIN_SERVICE_HOST must be an https:// address, not '${TAVRIN_LOGIN_SERVICE_HOST}'")
endif()
set(TAVRIN_EXTRA_CA_FILE "" CACHE FILEPATH "Extra CA certificate to trust besides the system's (local try-out only)")
