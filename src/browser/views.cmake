# The file list panel, with its item models and views.
target_sources(tavrin_app PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/browser/entry_list_model.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/browser/file_list_icons.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/browser/file_list_panel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/browser/file_list_views.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/browser/selected_files_model.cpp
)
