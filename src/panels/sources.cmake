# The request panel, the full-screen question editor, the rules editor dialog and the prompt viewer.
target_sources(tavrin_app PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/anonymize/rules_editor_dialog.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/panels/full_screen_editor.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/panels/panel_icons.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/panels/panel_widgets.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/panels/prompt_editor.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/panels/prompt_viewer_panel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/panels/request_panel.cpp
)
target_link_libraries(tavrin_app PUBLIC QScintilla::QScintilla)
