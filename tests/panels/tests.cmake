# The request panel, the full-screen question editor and the rules editor dialog.
tavrin_add_test(test_request_panel SOURCES panels/test_request_panel.cpp)
tavrin_add_test(test_full_screen_editor SOURCES panels/test_full_screen_editor.cpp)
tavrin_add_test(test_prompt_viewer_panel SOURCES panels/test_prompt_viewer_panel.cpp)
tavrin_add_test(test_rules_editor_dialog SOURCES anonymize/test_rules_editor_dialog.cpp)
